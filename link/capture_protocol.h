// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages between a program and its capture helper (corvane-capture),
// one message per SOCK_SEQPACKET datagram:
//
//   [type u8][handle le32][payload]
//
// The program sends one request at a time and reads until its reply comes;
// the helper answers every request with exactly one reply, in order. Between
// replies the helper pushes the frames its handles capture (Frame messages),
// so a frame reaches the program without a request of its own and the
// program's socket becomes readable the moment one waits.
//
// No dependency beyond the standard library and the byte readers: the helper
// links this and libpcap only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/capture_backend.h"
#include "platform/mac.h"

namespace corvane::link::helper {

enum class MessageType : std::uint8_t {
  // Requests.
  List = 0x01,       // -> Devices
  QueryMac = 0x02,   // text name -> MacAddress
  Open = 0x03,       // OpenRequest -> Opened
  SetFilter = 0x04,  // handle, program -> Status
  Send = 0x05,       // handle, frame -> Status
  Close = 0x06,      // handle -> Status
  // Replies.
  Devices = 0x81,
  MacAddress = 0x82,
  Opened = 0x83,
  Status = 0x84,
  // Pushed by the helper at any time.
  Frame = 0xC0,
};

inline constexpr std::size_t kHeaderSize = 5;          // type and handle
inline constexpr std::size_t kMaxMessageSize = 65536;  // larger than any reply or frame
inline constexpr std::size_t kMaxFilterLength = 4096;  // BPF_MAXINSNS of the kernel
inline constexpr std::size_t kMaxDevices = 64;
inline constexpr int kHelperSocketFd = 3;  // where the helper finds its end of the pair

// Open's outcome as the helper tells it.
enum class OpenOutcome : std::uint8_t { Opened = 0, PermissionDenied = 1, Failed = 2, Refused = 3 };

struct Message {
  MessageType type{};
  std::uint32_t handle = 0;
  std::vector<std::uint8_t> payload;
};

std::vector<std::uint8_t> encode(MessageType type, std::uint32_t handle, std::span<const std::uint8_t> payload = {});
// Nothing for a datagram shorter than the header.
std::optional<Message> decode(std::span<const std::uint8_t> datagram);

// Payload builders and readers. Every reader returns nothing for a payload
// that is short, too long or malformed.
struct OpenRequest {
  std::string name;
  OpenParams params;
};
std::vector<std::uint8_t> encodeOpenRequest(const OpenRequest& request);
std::optional<OpenRequest> decodeOpenRequest(std::span<const std::uint8_t> payload);

struct OpenReply {
  OpenOutcome outcome = OpenOutcome::Failed;
  std::string text;     // why it failed
  std::string warning;  // the library's warning on success
};
std::vector<std::uint8_t> encodeOpenReply(const OpenReply& reply);
std::optional<OpenReply> decodeOpenReply(std::span<const std::uint8_t> payload);

struct DevicesReply {
  bool ok = false;
  std::string error;
  std::vector<CaptureDevice> devices;
};
std::vector<std::uint8_t> encodeDevicesReply(const DevicesReply& reply);
std::optional<DevicesReply> decodeDevicesReply(std::span<const std::uint8_t> payload);

struct StatusReply {
  bool ok = false;
  std::string text;
};
std::vector<std::uint8_t> encodeStatusReply(const StatusReply& reply);
std::optional<StatusReply> decodeStatusReply(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeMacReply(const std::optional<Mac>& mac);
// The outer optional: the payload was well formed; the inner: the interface has an address.
std::optional<std::optional<Mac>> decodeMacReply(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeText(const std::string& text);
std::optional<std::string> decodeText(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeFilter(std::span<const FilterInstruction> program);
std::optional<std::vector<FilterInstruction>> decodeFilter(std::span<const std::uint8_t> payload);

}  // namespace corvane::link::helper

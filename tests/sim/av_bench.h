// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Requests as a host builds them, and a bench that sends them to a simulated
// network on the in-process wire and collects the answers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/capture_backend.h"
#include "platform/clock.h"
#include "platform/mac.h"
#include "security/keys.h"
#include "sim/scenario.h"

namespace corvane::test {

using Frame = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kGetVersion = 0xA000;
inline constexpr std::uint16_t kWriteMemory = 0xA004;
inline constexpr std::uint16_t kStartFirmware = 0xA00C;
inline constexpr std::uint16_t kWriteModule = 0xA020;
inline constexpr std::uint16_t kReadModule = 0xA024;
inline constexpr std::uint16_t kCommit = 0xA028;
inline constexpr std::uint16_t kNetworkInfo = 0xA038;
inline constexpr std::uint16_t kSetKey = 0xA050;
inline constexpr std::uint16_t kReadConfigBlock = 0xA058;
inline constexpr std::uint8_t kProtectLocal = 0x0F;
inline constexpr std::uint8_t kProtectWithDak = 0x00;

// A vendor request: header, body, zero-filled to 64 bytes.
Frame avRequest(const Mac& to, const Mac& from, std::uint16_t type, const Frame& body = {});
Frame readModuleBody(std::uint8_t module, std::uint16_t length, std::uint32_t offset);
// checksumXor is folded into the stated checksum, to make it wrong on purpose.
Frame writeModuleBody(std::uint8_t module, std::uint32_t offset, const std::uint8_t* data, std::size_t length,
                      std::uint32_t checksumXor = 0);
Frame writeMemoryBody(std::uint32_t address, const std::uint8_t* data, std::size_t length);
Frame startBody(std::uint32_t address, std::uint32_t length, std::uint32_t checksum, std::uint32_t entry);
Frame setKeyBody(const security::KeyBlock& nmk, std::uint8_t protection, const Mac& target,
                 const security::KeyBlock& dak);

std::uint16_t typeOf(const Frame& frame);
Mac sourceOf(const Frame& frame);
// The stations of a network information confirmation: address and rate byte.
struct StationEntry {
  Mac mac;
  std::uint8_t txRate;
  std::uint8_t rxRate;
};
std::vector<StationEntry> stationsOf(const Frame& networkInfo);

// A named scenario on the in-process wire with a host handle on one card.
class AvBench {
 public:
  explicit AvBench(const std::string& scenario = "home-av", const std::string& interface = "sim0");
  ~AvBench();

  // Sends and collects every AV frame that arrives within waitMs of clock time.
  std::vector<Frame> exchange(const Frame& request, unsigned waitMs = 20);
  // The single answer of the given confirmation type; empty when none came.
  Frame ask(const Frame& request, unsigned waitMs = 20);
  // Reads a module whole in chunks of `chunk` bytes; empty when a chunk fails.
  Frame readWholeModule(std::uint8_t module, std::size_t length, std::uint16_t chunk = 1024);
  // Writes a module in chunks of 1,024; the status of the first refused chunk, or 0.
  std::uint8_t writeWholeModule(std::uint8_t module, const Frame& data);

  ManualClock clock;
  std::unique_ptr<sim::SimulatedNetwork> network;
  Mac card{};   // the host card's own address
  Mac local{};  // the card's local device

 private:
  std::unique_ptr<link::RawHandle> handle_;
};

}  // namespace corvane::test

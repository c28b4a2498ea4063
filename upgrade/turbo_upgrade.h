// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HomePlug Turbo upgrade of the current card's local device: the device
// is restarted in its loader, takes the MAC image and the sections of the
// configuration file block by block, commits and verifies them, reports a
// checksum of each part, and is reset. Loader requests are HomePlug 1.0
// frames (EtherType 0x887B) with one entry of type 0x10; numbers from byte
// 18 on are most significant byte first. No Qt.
#include <cstddef>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/mac.h"
#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

// Where the loader is looked for when the device stops answering.
// The largest files a Turbo upgrade reads: the MAC image fills at most the
// adapter's flash; the configuration file is a few sections of 1 KiB.
inline constexpr std::size_t kTurboImageReadLimit = 4u << 20;
inline constexpr std::size_t kTurboConfigReadLimit = 64u << 10;

inline constexpr Mac kLoaderAddress{0x00, 0x04, 0x87, 0xFE, 0x11, 0x00};

// Modules, each also its bit in moduleMask.
inline constexpr std::uint32_t kModuleIdentity = 0x10;
inline constexpr std::uint32_t kModuleParameters = 0x20;
inline constexpr std::uint32_t kModuleOptions = 0x80;
inline constexpr std::uint32_t kModuleImage = 0x100;

// Command codes (byte 17).
inline constexpr std::uint8_t kLoaderWriteBlock = 0x81;
inline constexpr std::uint8_t kLoaderCommit = 0x82;
inline constexpr std::uint8_t kLoaderChecksum = 0x83;
inline constexpr std::uint8_t kLoaderVerify = 0x84;
inline constexpr std::uint8_t kLoaderHardwareReset = 0x7F;
inline constexpr std::uint8_t kLoaderChecksumReply = 0x04;  // answered like 0x83
inline constexpr std::uint32_t kVerifyValue = 0x40;

// Frame layout of a loader request and response.
inline constexpr std::size_t kLoaderCodeOffset = 17;
inline constexpr std::size_t kLoaderParameterLengthOffset = 18;
inline constexpr std::size_t kLoaderParametersOffset = 20;
inline constexpr std::size_t kLoaderStatusOffset = 20;
inline constexpr std::size_t kLoaderReplyChecksumOffset = 29;
inline constexpr std::size_t kLoaderBlockSize = 1024;
inline constexpr std::size_t kWriteBlockFrameLength = 1054;
inline constexpr std::size_t kCommandFrameLength = 25;
inline constexpr std::size_t kChecksumFrameLength = 28;
inline constexpr std::size_t kResetFrameLength = 20;
inline constexpr std::size_t kLoaderRestartFrameLength = 18;

// Configuration file: its first 1,024 bytes, zero beyond its end.
inline constexpr std::size_t kConfigUsedBytes = 1024;
inline constexpr std::size_t kConfigWithOptions = 960;  // a first read of exactly this holds the option section

// A configuration section: its module, where it starts in the file's first
// 1,024 bytes, and its length.
struct ConfigSection {
  std::uint32_t module;
  std::size_t from;
  std::size_t length;
};
inline constexpr ConfigSection kIdentitySection{kModuleIdentity, 0, 128};
inline constexpr ConfigSection kParameterSection{kModuleParameters, 128, 256};
inline constexpr ConfigSection kOptionSection{kModuleOptions, 448, 512};
using ConfigBytes = std::array<std::uint8_t, kConfigUsedBytes>;

// Fixed waits in milliseconds.
inline constexpr unsigned kBlockWaitMs = 5;
inline constexpr unsigned kCommandWaitMs = 4200;
inline constexpr unsigned kChecksumWaitMs = 500;
inline constexpr unsigned kExtraWaitMs = 5;
inline constexpr unsigned kAfterRestartMs = 1000;
inline constexpr unsigned kAfterResetMs = 500;

// The complement of the XOR of the data's 32-bit little-endian words, a
// final partial word completed with zero bytes.
std::uint32_t loaderChecksumOf(std::span<const std::uint8_t> data);

// The files of one upgrade, read whole before the device is touched.
struct TurboFiles {
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> config;
  bool haveConfig = false;
};

// One upgrade. Runs on the calling thread and holds the device lock for its
// whole length. Results as the operations promise: non-zero for success.
class TurboUpgrade {
 public:
  TurboUpgrade(const UpgradeServices& services, LocalDeviceAccess& device);

  // Non-zero on success; shows every message itself. A file that cannot be
  // read, or an empty image, stops it before the device is restarted into
  // its loader; a step that fails after that restart sends the device back
  // into its firmware.
  int upgradeTurboLocalDevice(const std::string& imagePath, const std::string& configPath);

  // The image and, when a path is given, the configuration; false after the file's message.
  bool readFiles(const std::string& imagePath, const std::string& configPath, TurboFiles& files) const;
  bool resetToLoader();
  // Non-zero when every block was answered; moduleMask gets the parts written.
  int sendLoaderModules(const TurboFiles& files, std::uint32_t& moduleMask);
  int loaderCommand(std::uint8_t code, std::uint32_t value);
  // True when the last loader response taken had status 0.
  bool waitLoaderResponse(unsigned waitMs, std::uint32_t* checksum);
  int verifyLoaderModules(std::uint32_t moduleMask, const TurboFiles& files);
  int loaderChecksum(std::uint32_t module, std::uint32_t length, std::span<const std::uint8_t> data);
  bool hardwareReset();

  bool stopped() const { return stopped_; }

 private:
  static constexpr int kBlockAnswered = 1;
  static constexpr int kBlockSilent = 0;
  static constexpr int kBlockSendFailed = -1;

  // Bytes 0-19 of a loader request to the local device; the caller appends the parameters.
  std::vector<std::uint8_t> request(std::uint8_t code, std::size_t frameLength, std::size_t parameterLength) const;
  std::vector<std::uint8_t> blockFrame(std::uint32_t module, std::uint32_t offset,
                                       std::span<const std::uint8_t> data) const;
  bool send(const std::vector<std::uint8_t>& frame);
  int sendBlock(const std::vector<std::uint8_t>& frame);
  int sendImage(std::span<const std::uint8_t> image);
  int checkSection(std::uint32_t moduleMask, const ConfigSection& section, const ConfigBytes& used,
                   const char* failure);
  // Modules written, committed and verified; false after the failing step's messages.
  bool writeAndVerify(const TurboFiles& files);
  // Leaves the loader after a failed step, at every address the loader may listen on.
  void backToFirmware(const Mac& deviceMac);
  void fail(const char* text) const;
  bool pause(unsigned milliseconds);

  const UpgradeServices services_;  // a copy: callers often hand a temporary
  LocalDeviceAccess& device_;
  bool loaderAddressTried_ = false;
  bool stopped_ = false;
  std::size_t sent_ = 0;
  std::size_t planned_ = 0;
};

// Requests a whole Turbo upgrade sends when everything answers.
std::size_t plannedTurboRequests(std::size_t imageSize, std::size_t configSize, bool haveConfig);

}  // namespace corvane::upgrade

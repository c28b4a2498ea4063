// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The secondary loader of a simulated Turbo adapter: it takes blocks of the
// MAC image and of the configuration sections into a staging area, commits
// them to flash, verifies, reports checksums of what the flash holds, and
// ends with a hardware reset. Requests are loader entries (type 0x10):
// byte 17 command code, bytes 18-19 parameter length, parameters from
// byte 20, numbers most significant byte first. Not thread-safe: the
// owning device guards it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace corvane::sim {

// Module numbers; each is also its bit in the commit mask.
inline constexpr std::uint32_t kLoaderIdentityModule = 0x10;
inline constexpr std::uint32_t kLoaderParameterModule = 0x20;
inline constexpr std::uint32_t kLoaderOptionModule = 0x80;
inline constexpr std::uint32_t kLoaderImageModule = 0x100;

// Command codes (byte 17); responses repeat them.
enum class LoaderCommand : std::uint8_t {
  WriteBlock = 0x81,
  Commit = 0x82,
  Checksum = 0x83,
  Verify = 0x84,
  HardwareReset = 0x7F,
};

inline constexpr std::uint8_t kLoaderOk = 0x00;
inline constexpr std::uint8_t kLoaderRefused = 0x01;

struct LoaderResponse {
  std::uint8_t code = 0;
  std::uint8_t status = kLoaderOk;
  // Checksum responses only: what was asked and the flash's checksum.
  std::optional<std::uint32_t> module, length, checksum;
};

struct LoaderOutcome {
  std::optional<LoaderResponse> response;  // nothing for a reset or an unknown command
  bool reset = false;                      // the loader left; the firmware starts again
};

class TurboLoader {
 public:
  // Restart into the loader: nothing staged, nothing committed yet.
  void enter();
  bool active() const { return active_; }

  // `frame` is the whole received frame with a loader entry at byte 15.
  LoaderOutcome handle(const std::uint8_t* frame, std::size_t length);

  // What the flash holds for a module (empty when never written).
  std::vector<std::uint8_t> flash(std::uint32_t module) const;

  // The complement of the XOR of the data's 32-bit words, each read least
  // significant byte first, a final partial word completed with zeros.
  static std::uint32_t checksum(const std::uint8_t* data, std::size_t length);

 private:
  LoaderResponse writeBlock(const std::uint8_t* frame, std::size_t length);
  LoaderResponse commit(std::uint32_t mask);
  LoaderResponse verify(std::uint32_t value) const;
  LoaderResponse checksumOf(std::uint32_t module, std::uint32_t length) const;

  bool active_ = false;
  bool committed_ = false;  // a commit succeeded since the loader started
  std::map<std::uint32_t, std::vector<std::uint8_t>> staged_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> flash_;
};

}  // namespace corvane::sim

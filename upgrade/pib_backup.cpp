// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/pib_backup.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>

#include "discovery/parameter_block.h"
#include "mme/av_encoders.h"
#include "mme/frame_layout.h"
#include "platform/atomic_file.h"
#include "upgrade/confirm_wait.h"

namespace corvane::upgrade {

namespace {

constexpr int kParameterBlockSelector = 2;  // module 2 in chunks of 1,024
constexpr unsigned kChunkWaitMs = 1000;
// A block is at most 16,384 bytes: a device that never says "last" is cut off there.
constexpr std::size_t kMaxBlockLength = discovery::kPibMaxChecksumLength;
// The whole read, however the device answers: every chunk's wait with all its retries.
constexpr unsigned kReadDeadlineMs =
    kChunkWaitMs * (1 + mme::kStepRetries) * (kMaxBlockLength / mme::kTransferChunkSize);
constexpr int kMaxBackupCopies = 100;

}  // namespace

BackupRead readDeviceParameterBlock(const UpgradeServices& services, const LocalTarget& target,
                                    std::vector<std::uint8_t>& block, Mac& device) {
  block.clear();
  device = target.deviceMac;
  std::lock_guard lock(services.deviceLock);
  TransferReset reset{services.layer};
  if (services.stopRequested()) return BackupRead::Stopped;
  // Bounded by its count of requests and its deadline (readWholeModule).
  const bool read = services.layer.readWholeModule(target.card, target.deviceMac, kParameterBlockSelector,
                                                   kMaxBlockLength, kChunkWaitMs, kReadDeadlineMs, block,
                                                   stoppableBy(services));
  if (services.stopRequested()) {
    block.clear();
    return BackupRead::Stopped;
  }
  // For the local-device alias the device that answered names the backup.
  if (const auto answer = services.layer.lastConfirmFrame(); read && answer.size() >= 12)
    device = macFromBytes(answer.data() + 6);
  return read ? BackupRead::Read : BackupRead::Failed;
}

std::string backupFileName(const Mac& device, const std::string& date, int copy) {
  std::string hex = formatMac(device);
  std::erase(hex, ':');
  std::string name = hex + "_" + date;
  if (copy > 1) name += "_" + std::to_string(copy);
  return name + ".PIB";
}

bool isBackupFileName(std::string_view name) {
  // 12 hexadecimal digits, "_", YYYY-MM-DD, maybe "_" and a copy number, ".PIB".
  constexpr std::string_view kExtension = ".PIB";
  constexpr std::size_t kStem = 12 + 1 + 10;
  if (name.size() < kStem + kExtension.size() || !name.ends_with(kExtension)) return false;
  const auto all = [](std::string_view text, auto test) { return std::all_of(text.begin(), text.end(), test); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&](char c) { return digit(c) || (c >= 'A' && c <= 'F'); };
  const std::string_view date = name.substr(13, 10);
  if (!all(name.substr(0, 12), hex) || name[12] != '_' || !all(date.substr(0, 4), digit) || date[4] != '-' ||
      !all(date.substr(5, 2), digit) || date[7] != '-' || !all(date.substr(8, 2), digit))
    return false;
  const std::string_view copy = name.substr(kStem, name.size() - kStem - kExtension.size());
  return copy.empty() || (copy.size() > 1 && copy[0] == '_' && all(copy.substr(1), digit));
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string saveParameterBlockBackup(const std::string& folder, const Mac& device, const std::string& date,
                                     const std::vector<std::uint8_t>& block) {
  namespace fs = std::filesystem;
  if (folder.empty() || block.empty()) return {};
  removeStaleTemporaries(folder, isBackupFileName);
  for (int copy = 1; copy <= kMaxBackupCopies; ++copy) {
    const fs::path path = fs::path(folder) / backupFileName(device, date, copy);
    std::error_code error;
    if (fs::exists(path, error) || error) continue;
    return writeFileAtomically(path.string(), block, FileMode::OwnerOnly) ? path.string() : std::string();
  }
  return {};
}

}  // namespace corvane::upgrade

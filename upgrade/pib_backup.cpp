#include "upgrade/pib_backup.h"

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
constexpr std::size_t kMaxReadRequests = discovery::kPibMaxChecksumLength / mme::kTransferChunkSize + 1;
constexpr int kMaxBackupCopies = 100;

BackupRead readChunks(const UpgradeServices& s, const LocalTarget& target, std::vector<std::uint8_t>& block,
                      Mac& device) {
  std::array<std::uint8_t, mme::kAvRequestBufferSize> frame{};
  mme::AvResult confirm;
  for (std::size_t request = 0; request < kMaxReadRequests; ++request) {
    if (s.stopRequested()) return BackupRead::Stopped;
    const std::size_t length = s.layer.buildPendingRequest(frame);
    if (length == 0) return BackupRead::Failed;
    s.link().sendFrame(target.card, frame.data(), static_cast<std::uint16_t>(length));
    const ConfirmWait wait = awaitConfirm(s, mme::kMsgReadModule, confirm, kChunkWaitMs);
    if (wait == ConfirmWait::Stopped) return BackupRead::Stopped;
    if (wait != ConfirmWait::Confirmed || !confirm.valid()) return BackupRead::Failed;
    const auto chunk = confirm.chunkData();
    block.insert(block.end(), chunk.begin(), chunk.end());
    device = confirm.source();
    if (confirm.lastChunk()) return BackupRead::Read;
  }
  return BackupRead::Failed;
}

}  // namespace

BackupRead readDeviceParameterBlock(const UpgradeServices& services, const LocalTarget& target,
                                    std::vector<std::uint8_t>& block, Mac& device) {
  block.clear();
  device = target.deviceMac;
  std::lock_guard lock(services.deviceLock);
  TransferReset reset{services.layer};
  const Mac source = services.link().cardMac(target.card);
  if (services.layer.startModuleRead(source, target.deviceMac, kParameterBlockSelector) != 0)
    return BackupRead::Failed;
  const BackupRead read = readChunks(services, target, block, device);
  if (read != BackupRead::Read) block.clear();
  return read;
}

std::string backupFileName(const Mac& device, const std::string& date, int copy) {
  std::string hex = formatMac(device);
  std::erase(hex, ':');
  std::string name = hex + "_" + date;
  if (copy > 1) name += "_" + std::to_string(copy);
  return name + ".PIB";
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
  for (int copy = 1; copy <= kMaxBackupCopies; ++copy) {
    const fs::path path = fs::path(folder) / backupFileName(device, date, copy);
    std::error_code error;
    if (fs::exists(path, error) || error) continue;
    return writeFileAtomically(path.string(), block, FileMode::OwnerOnly) ? path.string() : std::string();
  }
  return {};
}

}  // namespace corvane::upgrade

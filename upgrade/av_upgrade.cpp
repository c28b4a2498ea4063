// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/av_upgrade.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "discovery/local_device.h"
#include "discovery/parameter_block.h"
#include "mme/av_encoders.h"
#include "mme/frame_layout.h"
#include "platform/atomic_file.h"
#include "upgrade/confirm_wait.h"
#include "upgrade/firmware_image.h"
#include "upgrade/pib_backup.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

using Frame = std::array<std::uint8_t, mme::kAvRequestBufferSize>;

constexpr std::uint8_t kConfigCommit = 0;  // read configuration block: commit after the upgrade
constexpr std::uint8_t kConfigNone = 1;
constexpr std::uint8_t kConfigStart = 2;   // start the firmware after the upgrade

struct UpgradeFiles {
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> block;
};

// Reads and checks both files and stamps the block; the message of the first problem, or null.
const char* loadFiles(const AvUpgradeRequest& request, const Mac& destination, UpgradeFiles& files) {
  if (!readWholeFile(request.nvmFilePath, files.image, kFirmwareImageReadLimit)) return kTextCannotOpenFirmware;
  if (!firmwareImageSound(files.image)) return kTextWrongNvmHeader;
  // A file larger than any parameter block is not one; it is not read whole to find that out.
  const ReadStatus pibRead = readRegularFile(request.pibFilePath, files.block, kParameterBlockReadLimit);
  if (pibRead == ReadStatus::TooLarge) return kTextPibOperation;
  if (pibRead != ReadStatus::Ok) return kTextCannotOpenPib;
  // Checked before anything is written: the device would take whatever it is sent.
  if (!discovery::parameterBlockSound(files.block)) return kTextPibOperation;
  discovery::ParameterBlock pib;
  pib.attachParameterBlock(files.block);
  // A refused address (old block, group or reserved address) leaves the block's own.
  pib.setDeviceMac(destination);
  pib.setParameterBlockChecksum(files.block);
  return nullptr;
}

enum class Backup { Kept, GoOn, Declined, Stopped };

Backup keepBackup(const UpgradeServices& s, const LocalTarget& target, AvUpgradeResult& result) {
  std::vector<std::uint8_t> current;
  Mac device{};
  const BackupRead read = readDeviceParameterBlock(s, target, current, device);
  if (read == BackupRead::Stopped) return Backup::Stopped;
  if (read == BackupRead::Read) {
    const std::string date = s.dateText ? s.dateText() : todayText();
    result.backupPath = saveParameterBlockBackup(s.workingFolder, device, date, current);
    if (!result.backupPath.empty()) return Backup::Kept;
  }
  const MessageAnswer answer =
      s.ui.messageBox(kTextNoBackup, kCaptionWarning, MessageIcon::Warning, MessageButtons::YesNo);
  if (s.stopRequested()) return Backup::Stopped;
  return answer == MessageAnswer::Yes ? Backup::GoOn : Backup::Declined;
}

// Unconfirmed: the transfer failed after its commit (or start) once went
// unanswered, so the device may have carried it out and restarted.
enum class Transfer { Done, Stopped, NotStarted, Aborted, Unconfirmed };

Transfer runTransfer(const UpgradeServices& s, const LocalTarget& target, const UpgradeFiles& files,
                     std::uint32_t flags, AvUpgradeResult& result) {
  std::lock_guard lock(s.deviceLock);
  TransferReset reset{s.layer};
  const Mac source = s.link().cardMac(target.card);
  if (s.layer.startModuleWrite(source, target.deviceMac, files.image, files.block, flags) != 0)
    return Transfer::NotStarted;
  const std::size_t planned = plannedRequests(files.image, files.block.size(), flags);
  // Bounds: every request is sent once plus the engine's retries (a refused
  // or unanswered chunk is sent again), so the transfer sends at most its
  // planned requests times that; each waits at most its own bound, which
  // bounds the time too.
  const std::size_t maxRequests = planned * (1 + mme::kStepRetries);
  const mme::ExchangeOptions options = stoppableBy(s);
  mme::AvResult confirm;
  bool finishUnanswered = false;
  const auto aborted = [&finishUnanswered] { return finishUnanswered ? Transfer::Unconfirmed : Transfer::Aborted; };
  while (result.requestsSent < maxRequests) {
    if (s.stopRequested()) return Transfer::Stopped;
    const std::uint16_t type = s.layer.pendingRequest().messageType;
    // Each request waits for its own confirmation: write module, write memory, commit or start.
    const bool finish = type == mme::kMsgCommit || type == mme::kMsgStartFirmware;
    const mme::Exchange exchange =
        s.layer.exchangePending(target.card, finish ? kFinishConfirmWaitMs : kChunkConfirmWaitMs, confirm, options);
    if (exchange.outcome == mme::ExchangeOutcome::NotSent) return Transfer::Aborted;
    ++result.requestsSent;
    s.report(result.requestsSent, std::max(planned, result.requestsSent));
    if (exchange.outcome == mme::ExchangeOutcome::Stopped) return Transfer::Stopped;
    if (exchange.outcome == mme::ExchangeOutcome::Silent) {
      finishUnanswered |= finish;
      if (!s.layer.retryPendingRequest()) return aborted();
      continue;
    }
    // A refused chunk comes back with its request pending again while retries last.
    if (exchange.decoded != 0) return aborted();
    if (confirm.resultClass() == mme::kClassFinal) return exchange.accepted(confirm) ? Transfer::Done : aborted();
  }
  return aborted();
}

// After a commit or start that went unanswered: the device, once it answers
// again, holds the block it was sent only if it carried the request out (a
// commit stores the image and the block together; a start takes the block
// from memory). Bounded by the restart wait and the block read's own bounds.
bool deviceTookTheBlock(const UpgradeServices& s, const LocalTarget& target, const UpgradeFiles& files) {
  if (!awaitDeviceAnswer(s, target)) return false;
  std::vector<std::uint8_t> held;
  Mac device{};
  return readDeviceParameterBlock(s, target, held, device) == BackupRead::Read && held == files.block;
}

}  // namespace

bool probeUpgradeMode(const UpgradeServices& services, const LocalTarget& target, bool& commitAfterUpgrade) {
  std::unique_lock lock(services.deviceLock);
  Frame frame{};
  const std::size_t length =
      mme::encodeReadConfigBlock(services.link().cardMac(target.card), target.deviceMac, frame);
  if (length == 0) {
    lock.unlock();
    services.ui.messageBox(kTextReadConfigBlockError, kCaptionError, MessageIcon::Error);
    return false;
  }
  mme::AvResult confirm;
  if (exchangeConfirm(services, target.card, std::span(frame.data(), length), confirm, kProbeWaitMs) !=
      ConfirmWait::Confirmed)
    return false;
  switch (confirm.at(mme::AvResult::kDataOffset)) {
    case kConfigCommit: commitAfterUpgrade = true; break;
    case kConfigNone: return false;
    case kConfigStart: commitAfterUpgrade = false; break;
    default: break;
  }
  return true;
}

AvUpgradeResult upgradeAvLocalDevice(const UpgradeServices& services, const LocalTarget& target,
                                     const AvUpgradeRequest& request) {
  AvUpgradeResult result;
  auto ended = [&result](UpgradeOutcome outcome) {
    result.outcome = outcome;
    return result;
  };
  auto failed = [&](const char* text) {
    if (text) services.ui.messageBox(text, kCaptionError, MessageIcon::Error);
    return ended(UpgradeOutcome::Failed);
  };
  // Flags guessed for a chip of another generation could leave it unable to start: refuse, write nothing.
  if (!target.avChipText.empty() && !discovery::avChipUpgradable(target.avChipText)) {
    services.ui.messageBox(unknownUpgradePathText(target.avChipText), kCaptionError, MessageIcon::Error);
    return ended(UpgradeOutcome::Failed);
  }
  const std::uint32_t flags = upgradeFlagsFor(target.avChipText, request.commitAfterUpgrade);
  UpgradeFiles files;
  if (const char* problem = loadFiles(request, target.deviceMac, files)) return failed(problem);
  if (services.stopRequested()) return ended(UpgradeOutcome::Stopped);
  switch (keepBackup(services, target, result)) {
    case Backup::Stopped: return ended(UpgradeOutcome::Stopped);
    case Backup::Declined: return failed(nullptr);
    case Backup::Kept:
    case Backup::GoOn: break;
  }
  switch (runTransfer(services, target, files, flags, result)) {
    case Transfer::Done: return ended(UpgradeOutcome::Succeeded);
    case Transfer::Stopped: return ended(UpgradeOutcome::Stopped);
    case Transfer::NotStarted: return failed(kTextTransferNotStarted);
    case Transfer::Unconfirmed:
      if (deviceTookTheBlock(services, target, files)) return ended(UpgradeOutcome::Succeeded);
      if (services.stopRequested()) return ended(UpgradeOutcome::Stopped);
      break;
    case Transfer::Aborted: break;
  }
  return failed(kTextUpgradeAborted);
}

AvUpgradeResult avUpgradeWorker(const UpgradeServices& services, const LocalTarget& target,
                                const AvUpgradeRequest& request, const AvWorkerHooks& hooks) {
  if (hooks.hideFileDialog) hooks.hideFileDialog();
  AvUpgradeResult result = upgradeAvLocalDevice(services, target, request);
  if (result.outcome == UpgradeOutcome::Stopped) return result;
  if (result.outcome == UpgradeOutcome::Succeeded && !pauseUnlessStopped(services, kSuccessPauseMs)) {
    result.outcome = UpgradeOutcome::Stopped;  // the device is upgraded; Cancel only ends the waiting
    return result;
  }
  if (hooks.closeProgress) hooks.closeProgress();
  if (result.outcome == UpgradeOutcome::Succeeded)
    services.ui.messageBox(kTextDeviceUpgraded, kCaptionSuccess, MessageIcon::Information);
  return result;
}

std::optional<std::string> awaitDeviceAnswer(const UpgradeServices& services, const LocalTarget& target,
                                             unsigned maxMs) {
  Clock& clock = services.clock();
  const std::uint64_t start = clock.nowMs();
  Frame frame{};
  mme::AvResult confirm;
  while (clock.nowMs() - start < maxMs) {
    if (services.stopRequested()) return std::nullopt;
    {
      std::lock_guard lock(services.deviceLock);
      const std::size_t length =
          mme::encodeGetVersion(services.link().cardMac(target.card), target.deviceMac, frame);
      if (length == 0) return std::nullopt;
      if (exchangeConfirm(services, target.card, std::span(frame.data(), length), confirm, kProbeWaitMs) ==
          ConfirmWait::Confirmed)
        return confirm.versionText();
    }
    if (!pauseUnlessStopped(services, kRebootPollMs)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace corvane::upgrade

// SPDX-License-Identifier: GPL-3.0-or-later
// "scan.log": at diagnostics level 20 and above, every ageing pass writes the
// cards and their remote slots, for finding out why devices come and go.
#include <ctime>
#include <filesystem>

#include "discovery/scan_engine.h"

namespace corvane::discovery {

namespace {

constexpr std::size_t kAsctimeBufferSize = 26;  // what asctime_r needs

}  // namespace

bool ScanEngine::openScanLog() {
  const std::filesystem::path path = std::filesystem::path(p_.settings.workingFolder) / kScanLogFileName;
  scanLog_ = std::fopen(path.c_str(), "w");
  if (!scanLog_) return false;  // tried again at the next full step
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[kAsctimeBufferSize] = {};
  if (localtime_r(&now, &local) && asctime_r(&local, stamp)) std::fputs(stamp, scanLog_);
  std::fputs("\tdevice\t\t\tpresent\tmissesTillDrop\n\n", scanLog_);
  return true;
}

void ScanEngine::writeScanLog() {
  if (p_.settings.diagnosticsLevel < kScanLogLevel) return;
  if (!scanLog_ && !openScanLog()) return;
  for (int card = 0; card < p_.link.adapterCount() && card < kLocalDeviceCount; ++card) {
    const CardNetwork& network = p_.table.network(card);
    std::fprintf(scanLog_, "NIC #%d:\t%s\tPresent=%d\n", card, formatMac(network.cardMac).c_str(),
                 network.localPresent);
    if (!network.localPresent) continue;
    for (const RemoteDevice& slot : network.remotes)
      if (slot.mac != kZeroMac)
        std::fprintf(scanLog_, "\t%s\t%d\t%d\n", formatMac(slot.mac).c_str(), slot.present, slot.missesLeft);
    std::fputs("\n", scanLog_);
  }
  std::fflush(scanLog_);
}

}  // namespace corvane::discovery

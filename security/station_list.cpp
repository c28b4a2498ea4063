// SPDX-License-Identifier: GPL-3.0-or-later
// What the AV local device's network information says about who is on the
// network: the evidence the add and "Set All Devices" go by, since the
// local device confirms a relayed key whether or not a station took it.
#include <mutex>

#include "discovery/remote_table.h"
#include "mme/frame_layout.h"
#include "security/key_setting.h"

namespace corvane::security {

// The device lock keeps the scan away for as long as these run.
std::optional<std::vector<Mac>> KeySetting::readAvStations() {
  std::unique_lock hold(lock_);
  const Mac local = localDeviceMac();
  if (!layer_.sendAvRequest(currentCard(), local, mme::kMsgNetworkInfo)) return std::nullopt;
  mme::AvResult confirmation;
  if (!layer_.waitForConfirm(mme::kMsgNetworkInfo, confirmation)) return std::nullopt;
  std::vector<Mac> stations;
  for (const discovery::AvStation& station : discovery::avStationList(confirmation))
    if (station.mac != local && station.mac != kBroadcastMac) stations.push_back(station.mac);
  return stations;
}

std::vector<Mac> KeySetting::awaitAvStations(const std::function<bool(const std::vector<Mac>&)>& enough) {
  std::unique_lock hold(lock_);
  const std::uint64_t start = link_.clock().nowMs();
  std::vector<Mac> last;
  for (int read = 0; read < kStationListReads && !deadlinePassed(start, kStationListWaitMs); ++read) {
    if (read > 0) link_.clock().sleepMs(kStationListPauseMs);
    if (const auto stations = readAvStations()) {
      last = *stations;
      if (enough(last)) break;
    }
  }
  return last;
}

bool KeySetting::localParametersKnown() const {
  return family() != Family::HomePlug1 || discovery_.parameterImageCaptured();
}

}  // namespace corvane::security

// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/reply_actions.h"

namespace corvane::discovery {

void ReplyActions::take(const mme::Hp1Pass& pass, int card) {
  for (const mme::Hp1Reply& reply : pass.replies) {
    // The inspection may wait for frames of its own: the reply keeps its copy.
    if (!reply.frame.empty()) detection_.inspectFrame(reply.card, reply.frame.data(), reply.frame.size());
    take(reply, card);
  }
}

void ReplyActions::take(const mme::Hp1Reply& reply, int card) {
  if (!CardTable::validCard(card)) return;
  switch (reply.kind) {
    case mme::Hp1ReplyKind::FirmwareText:
      detection_.storeLocalFirmwareText(reply.firmwareText);
      break;
    case mme::Hp1ReplyKind::KeyWindow:
      identity_.setHp1KeyWindow(reply.keyWindow);
      detection_.noteLocalReadStored();
      break;
    case mme::Hp1ReplyKind::LocalVersion:
      detection_.takeLocalVersion(card, reply.source, reply.texts);
      break;
    case mme::Hp1ReplyKind::RemoteVersion:
      table_.takeRemoteVersion(card, reply.source, reply.texts);
      break;
    case mme::Hp1ReplyKind::StationRates:
      for (const auto& [station, raw] : reply.rates) table_.takeStationRate(card, station, raw);
      break;
    case mme::Hp1ReplyKind::StationReply:
      // A HomePlug 1.0 reply on a HomePlug AV card is of the other family: no device of this network.
      if (!table_.avCard(card)) table_.takeStationReply(card, reply.source, identity_.stationContext(table_, card));
      break;
    case mme::Hp1ReplyKind::ParameterImage:
      detection_.captureParameterImage(card, reply.frame);
      break;
    case mme::Hp1ReplyKind::NetworkStats:
      table_.takeNetworkStats(card, reply.frame);
      refreshMainPage();
      break;
    case mme::Hp1ReplyKind::Inspect:
      break;
  }
}

void ReplyActions::refreshMainPage() {
  if (services_.refreshDeviceViews) services_.refreshDeviceViews(phase_);
}

}  // namespace corvane::discovery

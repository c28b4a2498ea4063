// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What discovery does with the HomePlug 1.0 replies the message layer's
// pump returns: each frame the pump kept through the local-device
// inspection, then each reply into the part it tells of (the card table,
// the local detection, the network identity).
#include "discovery/card_table.h"
#include "discovery/discovery_services.h"
#include "discovery/local_detection.h"
#include "discovery/network_identification.h"
#include "mme/hp1_replies.h"

namespace corvane::discovery {

class ReplyActions {
 public:
  // phase: the scan engine's current phase, given to the list refresh.
  ReplyActions(CardTable& table, LocalDetection& detection, NetworkIdentity& identity,
               const DiscoveryServices& services, const int& phase)
      : table_(table), detection_(detection), identity_(identity), services_(services), phase_(phase) {}

  // The replies of a pass, taken as replies for the card.
  void take(const mme::Hp1Pass& pass, int card);
  void take(const mme::Hp1Reply& reply, int card);
  void refreshMainPage();

 private:
  CardTable& table_;
  LocalDetection& detection_;
  NetworkIdentity& identity_;
  const DiscoveryServices& services_;
  const int& phase_;
};

}  // namespace corvane::discovery

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the stand-ins for the Toolkit programs pcapdevs and int6kstat print,
// in the form the QoS page reads: pcapdevs one line per capture device, " N "
// then the card's MAC text; int6kstat the card's own MAC text and one "MAC "
// line per station of the card's powerline network. Lines end with "\r\n".
#include <memory>
#include <string>
#include <vector>

#include "link/adapter_table.h"
#include "mme/av_result.h"
#include "platform/mac.h"

namespace corvane::qos {

// Set to a scenario name, the stand-ins work on that simulated network
// instead of the machine's cards (the GUI exports it with --simulate).
inline constexpr char kSimulateVariable[] = "CORVANE_SIMULATE";

// pcapdevs: the cards of the last enumeration, numbered from 1.
std::string deviceListText(const link::Link& link);

struct StatRequest {
  int number = 0;           // the card, counted from 1
  bool listStations = false;  // -m
};
// "-iN" or "-i N", and "-m". False with a message in `error` otherwise.
bool parseStatArguments(const std::vector<std::string>& arguments, StatRequest& request, std::string& error);

// int6kstat: the card line, then one "MAC " line per station.
std::string stationReportText(int number, const std::string& interface, const Mac& cardMac,
                              const std::vector<Mac>& stations);

// The stations of the first network in a network-information confirmation,
// the answering device first and each once.
std::vector<Mac> stationsFromNetworkInfo(const mme::AvResult& confirmation);

// Asks the local device on the card (open, from 0) for its network
// information. False when no confirmation came from that card.
bool queryNetworkStations(link::Link& link, int card, std::vector<Mac>& stations);

}  // namespace corvane::qos

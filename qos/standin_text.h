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

// Where the network-information confirmation's fields sit in the decoder's
// record (the frame's byte 21 on is copied from record byte 29).
inline constexpr std::size_t kInfoNetworkCountOffset = 28;  // frame byte 20
inline constexpr std::size_t kInfoStationCountOffset = 46;  // frame byte 38, first network
inline constexpr std::size_t kInfoStationsOffset = 47;      // frame byte 39
inline constexpr std::size_t kInfoStationEntryLength = 15;  // address first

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
// the answering device first; entries that do not fit the record are not read.
std::vector<Mac> stationsFromNetworkInfo(const mme::AvResult& confirmation);

// Asks the local device on the card (open, from 0) for its network
// information. False when no confirmation came from that card.
bool queryNetworkStations(link::Link& link, int card, std::vector<Mac>& stations);

}  // namespace corvane::qos

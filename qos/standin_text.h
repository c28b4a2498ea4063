#pragma once
// What the stand-ins for the Toolkit programs pcapdevs and int6kstat print,
// in the form the QoS page reads: pcapdevs one line per capture device, " N "
// then the card's MAC text; int6kstat the card's own MAC text and one "MAC "
// line per station of the card's powerline network. Lines end with "\r\n".
#include <memory>
#include <string>
#include <vector>

#include "link/adapter_table.h"
#include "link/capture_backend.h"
#include "platform/mac.h"

namespace corvane::qos {

// Set to a scenario name, the stand-ins work on that simulated network
// instead of the machine's cards (the GUI's demo network exports it).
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

// The machine's cards, or the simulated network that kSimulateVariable names;
// nothing, with a message in `error`, when that network cannot be had.
std::unique_ptr<link::CaptureBackend> standinBackend(std::string& error);

}  // namespace corvane::qos

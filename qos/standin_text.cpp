// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/standin_text.h"

#include "discovery/remote_table.h"
#include "mme/frame_layout.h"
#include "mme/message_layer.h"
#include "qos/tool_output.h"

namespace corvane::qos {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kCardOption[] = "-i";
constexpr char kStationsOption[] = "-m";
constexpr int kMaxCardNumber = link::kMaxCards;

// One digit, 1 to 8: a card of the table.
bool parseCardNumber(const std::string& text, int& number) {
  // The empty test has to come before text[0] is read. Two characters are refused outright, so
  // "12" is an error and not card 1. The upper bound is a single character, which works only while
  // kMaxCards is at most 9.
  if (text.empty() || text.size() > 1 || text[0] < '1' || text[0] > '0' + kMaxCardNumber) return false;
  number = text[0] - '0';
  return true;
}

}  // namespace

std::string deviceListText(const link::Link& link) {
  std::string text;
  for (int card = 0; card < link.adapterCount(); ++card) {
    // findDeviceLine searches for exactly this start: a space, the number, a space, then the
    // address. Changing the spacing here breaks the reader.
    text += " " + std::to_string(card + 1) + " " + formatMac(link.cardMac(card)) + " " + link.deviceName(card);
    const std::string description = link.adapter(card).description;
    if (!description.empty() && description != link.deviceName(card)) text += " (" + description + ")";
    text += kLineEnd;
  }
  return text;
}

bool parseStatArguments(const std::vector<std::string>& arguments, StatRequest& request, std::string& error) {
  request = {};
  const std::string card = kCardOption;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == kStationsOption) {
      request.listStations = true;
    } else if (a == card && i + 1 < arguments.size()) {
      // The next argument is consumed whatever it is: "-i -m" takes "-m" as the card text, leaves
      // the number at 0 and does not ask for stations. A bad number is not reported here; 0 stands
      // for it until the check after the loop. A later valid -i still replaces it.
      if (!parseCardNumber(arguments[++i], request.number)) request.number = 0;
    } else if (a.size() > card.size() && a.compare(0, card.size(), card) == 0) {
      // Joined form: "-i3" gives "3". A lone "-i" at the end fits neither form and ends up as an
      // unknown argument.
      if (!parseCardNumber(a.substr(card.size()), request.number)) request.number = 0;
    } else {
      error = "int6kstat: unknown argument \"" + a + "\"";
      return false;
    }
  }
  if (request.number == 0) {
    error = "int6kstat: give the card as -i N (1 to " + std::to_string(kMaxCardNumber) + ")";
    return false;
  }
  return true;
}

std::string stationReportText(int number, const std::string& interface, const Mac& cardMac,
                              const std::vector<Mac>& stations) {
  std::string text = "Card " + std::to_string(number) + " " + interface + " " + formatMac(cardMac) + kLineEnd;
  for (const Mac& station : stations) text += std::string(kStationMarker) + formatMac(station) + kLineEnd;
  return text;
}

std::vector<Mac> stationsFromNetworkInfo(const mme::AvResult& confirmation) {
  const Mac self = confirmation.source();
  std::vector<Mac> stations{self};
  // The answering device is already at the front, so its own entry is skipped here, as are zero
  // addresses.
  for (const discovery::AvStation& station : discovery::avStationList(confirmation))
    if (station.mac != kZeroMac && station.mac != self) stations.push_back(station.mac);
  return stations;
}

bool queryNetworkStations(link::Link& link, int card, std::vector<Mac>& stations) {
  mme::MessageLayer layer(link);
  mme::AvResult confirmation;
  if (!layer.sendAvRequest(card, mme::kAvLocalAddress, mme::kMsgNetworkInfo) ||
      !layer.waitForConfirm(mme::kMsgNetworkInfo, confirmation) || link.lastSourceCard() != card)
    return false;
  stations = stationsFromNetworkInfo(confirmation);
  return true;
}

}  // namespace corvane::qos

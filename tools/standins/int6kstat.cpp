// SPDX-License-Identifier: GPL-3.0-or-later
// int6kstat -i N -m: the address of card N and, with -m, one "MAC " line per
// station of the powerline network that the card's HomePlug AV adapter
// belongs to, the adapter itself first. Nothing but a message on standard
// error when no adapter answers on that card.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/standins/standin_backend.h"

int main(int argc, char** argv) {
  using namespace corvane;
  if (qos::printedVersion(argc, argv, "int6kstat")) return 0;
  std::string error;
  qos::StatRequest request;
  if (!qos::parseStatArguments(std::vector<std::string>(argv + 1, argv + argc), request, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  auto backend = qos::standinBackend(SystemClock::instance(), "int6kstat");
  if (!backend) return 1;
  link::Link link(*backend, SystemClock::instance());
  link.openAllCards();
  const int card = request.number - 1;
  if (card >= link.adapterCount()) {
    std::fprintf(stderr, "int6kstat: there is no card %d\n", request.number);
    return 1;
  }
  if (!link.isOpen(card)) {
    std::fprintf(stderr, "int6kstat: card %d cannot be opened: %s\n", request.number,
                 link.openErrorText(card).c_str());
    return 1;
  }
  std::vector<Mac> stations;
  if (!qos::queryNetworkStations(link, card, stations)) {
    std::fprintf(stderr, "int6kstat: no HomePlug AV adapter answered on card %d\n", request.number);
    return 1;
  }
  if (!request.listStations) stations.clear();
  std::fputs(qos::stationReportText(request.number, link.deviceName(card), link.cardMac(card), stations).c_str(),
             stdout);
  return 0;
}

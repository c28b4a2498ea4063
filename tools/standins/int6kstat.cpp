// int6kstat -i N -m: the address of card N and, with -m, one "MAC " line per
// station of the powerline network that the card's adapter belongs to.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "qos/standin_text.h"

int main(int argc, char** argv) {
  using namespace corvane;
  std::string error;
  qos::StatRequest request;
  if (!qos::parseStatArguments(std::vector<std::string>(argv + 1, argv + argc), request, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  auto backend = qos::standinBackend(error);
  if (!backend) {
    std::fprintf(stderr, "int6kstat: %s\n", error.c_str());
    return 1;
  }
  link::Link link(*backend, SystemClock::instance());
  const int card = request.number - 1;
  if (!link.enumerateCards() || card >= link.adapterCount()) {
    std::fprintf(stderr, "int6kstat: there is no card %d\n", request.number);
    return 1;
  }
  // The station list needs the network-information exchange of the message
  // layer; until then the card line stands alone.
  const std::vector<Mac> stations;
  std::fputs(qos::stationReportText(request.number, link.deviceName(card), link.cardMac(card), stations).c_str(),
             stdout);
  return 0;
}

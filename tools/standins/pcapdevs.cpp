// pcapdevs: lists the capture devices that the program numbers as its cards,
// from 1, each with its MAC address text.
#include <cstdio>

#include "platform/clock.h"
#include "qos/standin_text.h"

int main() {
  std::string error;
  auto backend = corvane::qos::standinBackend(error);
  if (!backend) {
    std::fprintf(stderr, "pcapdevs: %s\n", error.c_str());
    return 1;
  }
  corvane::link::Link link(*backend, corvane::SystemClock::instance());
  if (!link.enumerateCards()) {
    std::fprintf(stderr, "pcapdevs: the capture devices could not be listed\n");
    return 1;
  }
  std::fputs(corvane::qos::deviceListText(link).c_str(), stdout);
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// pcapdevs: lists the capture devices that the program numbers as its cards,
// from 1, each with its MAC address text.
#include <cstdio>

#include "tools/standins/standin_backend.h"

int main(int argc, char** argv) {
  using namespace corvane;
  if (qos::printedVersion(argc, argv, "pcapdevs")) return 0;
  auto backend = qos::standinBackend(SystemClock::instance(), "pcapdevs");
  if (!backend) return 1;
  link::Link link(*backend, SystemClock::instance());
  const bool listed = link.enumerateCards();
  if (!listed) {
    std::fprintf(stderr, "pcapdevs: the capture devices could not be listed\n");
    return 1;
  }
  std::fputs(qos::deviceListText(link).c_str(), stdout);
  return 0;
}

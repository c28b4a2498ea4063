// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seeded stream of malformed and spoofed management frames, as a hostile
// host on the program's Ethernet segment could send them. Every frame breaks
// at least one rule by which a careful program tells a device's answer from
// noise: it is malformed, addressed to another host, sent from the card's own
// address, or an answer from a station that was not asked. Well-formed
// answers to the questions the program puts to a whole segment (the local
// device alias, broadcast) are left out on purpose: at layer 2 nothing tells
// them from a real adapter's.
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/mac.h"

namespace corvane::test::hostile {

using Bytes = std::vector<std::uint8_t>;

// The addresses that matter on the segment under attack.
struct Segment {
  Mac card;                     // the program's card
  Mac localDevice;              // the adapter cabled to it
  std::array<Mac, 3> stations;  // the remote adapters
};

class HostileFrames {
 public:
  HostileFrames(std::uint32_t seed, const Segment& segment);

  // The next frame, 14 to 1514 bytes; counted under its recipe's name.
  Bytes next();
  const std::map<std::string, long>& sentByRecipe() const { return sent_; }
  long total() const;

  // One kind of hostile frame.
  struct Recipe {
    const char* name;
    Bytes (HostileFrames::*make)();
  };

 private:
  Bytes randomAvBody();
  Bytes randomHp1Body();
  Bytes confirmationToOtherHost();
  Bytes confirmationFromStranger();
  Bytes statisticsReply();
  Bytes transferConfirmation();
  Bytes hostActionIndication();
  Bytes overlongAvVersion();
  Bytes overlongHp1Version();
  Bytes fromOwnCard();

  // Pieces.
  Bytes avConfirmationBody(std::uint16_t type);
  Bytes avMessage(const Mac& destination, const Mac& source, std::uint16_t type, const Bytes& body);
  Bytes hp1Entry(const Mac& destination, const Mac& source, std::uint8_t type, std::uint8_t stated,
                 const Bytes& data);
  void padRandomly(Bytes& frame, std::size_t atLeast);
  Mac stranger();
  Mac otherHost();
  Mac anyAddress();
  Mac deviceOrStation();
  std::uint8_t byte() { return static_cast<std::uint8_t>(random_() & 0xFF); }
  std::size_t upTo(std::size_t n) { return static_cast<std::size_t>(random_() % (n + 1)); }
  bool coin() { return (random_() & 1) != 0; }

  std::mt19937 random_;
  Segment segment_;
  std::map<std::string, long> sent_;
};

}  // namespace corvane::test::hostile

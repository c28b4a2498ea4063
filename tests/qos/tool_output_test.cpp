// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qos/tool_output.h"

namespace corvane::qos {
namespace {

// Checks the functions that pull numbers, addresses and device lines out of the text printed by
// command-line tools. The number parser gives a value for any input, while the address checks
// accept or refuse a text as a whole. The station and device readers search complete outputs and
// must hand on only addresses of the exact form, even when the surrounding text is damaged or
// misleading.
struct NumberCase {
  std::string text;
  int base;
  std::uint32_t value;
};

TEST(ParseNumber, DigitsOfEveryBase) {
  // There is no error result. A letter that is no digit adds 0, so "1G" is 1 * 16 + 0 = 16; "0b"
  // is plain hexadecimal 11 and no prefix; bases 0 and -3 act as ten; and F is worth 15 even in
  // base ten.
  const NumberCase cases[] = {
      {"", 16, 0},      {"1F", 16, 31},  {"0b", 16, 11}, {"B0", 16, 176},
      {"255", 10, 255}, {"12", 0, 12},   {"12", -3, 12}, {"1G", 16, 16},  // G counts as 0
      {"F", 10, 15},    {"101", 2, 5},
      {std::string(63, '0') + "7", 10, 0},  // the 64th character is not looked at
  };
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text, c.base), c.value) << c.text;
}

TEST(WellFormedTexts, OnlyExactAddressesPass) {
  for (const char* good : {"00:B0:52:00:00:01", "aa:bb:cc:dd:ee:ff"}) {
    EXPECT_TRUE(isWellFormedMacText(good)) << good;
  }
  // Two of these have the right 17 characters but colons in the wrong places, so checking the
  // length alone would let them pass.
  for (const char* bad : {"", "00-B0-52-00-00-01", "00:B0:52:00:00:0", "00:B0:52:00:00:011",
                          "00:B0:52:00:00:0G", "00:B0:52 -x 00:01", "0:B0:52:00:00:001"}) {
    EXPECT_FALSE(isWellFormedMacText(bad)) << bad;
  }
  // Leading zeros are allowed, as long as a part has no more than three digits.
  for (const char* good : {"10.0.0.1", "255.255.255.255", "0.0.0.0", "192.168.001.010"}) {
    EXPECT_TRUE(isWellFormedIpv4Text(good)) << good;
  }
  for (const char* bad : {"", "10.0.0", "10.0.0.1.", "10.0.0.256", "10.0.0.1 -x", " 10.0.0.1",
                          "10..0.1", "1000.0.0.1", "10.0.0.-1", "a.b.c.d"}) {
    EXPECT_FALSE(isWellFormedIpv4Text(bad)) << bad;
  }
}

TEST(StationMacs, StationsInOutputOrder) {
  // The first line has an address but no MAC in front of it, so it is no station. Upper and lower
  // case stay as printed.
  const std::string output =
      "device 00:B0:52:AA:BB:CC\r\n"
      "  MAC 00:B0:52:00:00:02 TX 100\r\n"
      "  MAC 00:b0:52:00:00:03 TX 90\r\n"
      "  MAC 00:B0:52:00:00:04\r\n";
  EXPECT_EQ(stationMacsFromOutput(output),
            (std::vector<std::string>{"00:B0:52:00:00:02", "00:b0:52:00:00:03",
                                      "00:B0:52:00:00:04"}));
}

TEST(StationMacs, HostileOutputAddsNoAddress) {
  const std::string output =
      "MAC -i 9 add Perm -x -y\r\n"
      "MAC 00:11:22 -- ; rm x\r\n"
      "MAC 00-11-22-33-44-55\r\n"
      "MAC \r\n"
      "MAC 00:B0:52:00:00:0";
  EXPECT_TRUE(stationMacsFromOutput(output).empty());
  // The bad lines do not stop the search: a good one after them is still found.
  EXPECT_EQ(stationMacsFromOutput(output + "\r\nMAC 00:B0:52:00:00:08"),
            std::vector<std::string>{"00:B0:52:00:00:08"});
}

TEST(StationMacs, AtMost64Stations) {
  std::string output;
  // The last parts run from 10 to 79. The 64th station has i = 63 and thus ends in 73; the six
  // after it are dropped.
  for (int i = 0; i < 70; ++i) output += "MAC 00:B0:52:00:00:" + std::to_string(10 + i) + "\r\n";
  const auto stations = stationMacsFromOutput(output);
  ASSERT_EQ(stations.size(), kMaxQosStations);
  EXPECT_EQ(stations.back(), "00:B0:52:00:00:73");
}

TEST(DeviceLines, CardsNumberedFromOne) {
  const std::string output =
      " 1 00:00:00:00:00:00 eth0\r\n"
      " 2 00:B0:52:11:22:33 eth1\r\n"
      " 3 garbage\r\n";
  EXPECT_EQ(findDeviceLine(output, 1).macText, "00:00:00:00:00:00");
  const DeviceLine second = findDeviceLine(output, 2);
  EXPECT_TRUE(second.found);
  EXPECT_EQ(second.macText, "00:B0:52:11:22:33");
  const DeviceLine third = findDeviceLine(output, 3);
  // A line without a usable address is still found, so a caller has to look at macText too.
  EXPECT_TRUE(third.found);
  EXPECT_EQ(third.macText, "");
  EXPECT_FALSE(findDeviceLine(output, 4).found);
  // Later devices only count at the start of a line.
  EXPECT_FALSE(findDeviceLine("x 2 00:B0:52:11:22:33\r\n", 2).found);
}

}  // namespace
}  // namespace corvane::qos

// SPDX-License-Identifier: GPL-3.0-or-later
// An independent decoder: every request the layer builds, written to a
// capture file and dissected by tshark (Wireshark's HomePlug and HomePlug AV
// dissectors), must be the message it was meant to be, without a malformed mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame_fixtures.h"
#include "tshark_capture.h"

namespace corvane::mme::testing {
namespace {

TEST(Dissector, TsharkReadsEveryBuiltRequestAsMeant) {
  const std::string tshark = findTshark();
  if (tshark.empty()) GTEST_SKIP() << "tshark is not installed";
  char folder[] = "/tmp/corvane-dissect-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path file = std::filesystem::path(folder) / "requests.pcap";

  ManualClock clock;
  link::SimWire wire(clock);
  link::Link link(wire, clock);
  MessageLayer layer(link);
  const auto fixtures = builderFixtures();
  std::vector<Bytes> frames;
  for (const BuilderFixture& fixture : fixtures) {
    layer.clearTransferState();
    frames.push_back(fixture.build(layer));
  }
  // A frame whose entry states more than it carries is dissected a second
  // time with the stated bytes present (zeros): that copy must be clean.
  std::vector<Bytes> completed;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    if (!fixtures[i].statesMoreThanItCarries) continue;
    Bytes full = frames[i];
    full.resize(kHp1HeaderLength + full[kHp1EntryLengthOffset], 0);
    completed.push_back(full);
  }
  std::vector<Bytes> all = frames;
  all.insert(all.end(), completed.begin(), completed.end());
  writePcap(file, all);
  const std::string pdml = run("'" + tshark + "' -r '" + file.string() + "' -T pdml 2>/dev/null");
  std::filesystem::remove_all(folder);

  const auto dissected = packets(pdml);
  ASSERT_EQ(dissected.size(), all.size()) << pdml.substr(0, 400);
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].name);
    const std::string& packet = dissected[i];
    const bool av = frames[i][12] == 0x88 && frames[i][13] == 0xE1;
    EXPECT_NE(packet.find(av ? "<proto name=\"homeplug-av\"" : "<proto name=\"homeplug\""), std::string::npos);
    EXPECT_TRUE(hasField(packet, fixtures[i].dissectorField, fixtures[i].dissectorValue))
        << fixtures[i].dissectorField << " = " << fixtures[i].dissectorValue;
    const bool standard = fixtures[i].dissectorField == "homeplug_av.mmhdr.mmtype";
    if (av) {
      if (!standard) {
        EXPECT_TRUE(hasField(packet, "homeplug_av.vendor.oui", "0x00b052"));
      }
    } else {
      EXPECT_TRUE(hasField(packet, "homeplug.mctrl.ne", "1"));
      EXPECT_TRUE(hasField(packet, "homeplug.melen", std::to_string(frames[i][16])));
    }
    if (fixtures[i].statesMoreThanItCarries) continue;
    EXPECT_EQ(packet.find("_ws.malformed"), std::string::npos);
    EXPECT_EQ(packet.find("Severity level: Error"), std::string::npos);
  }
  for (std::size_t i = fixtures.size(); i < all.size(); ++i) {
    EXPECT_TRUE(hasField(dissected[i], "homeplug.mehdr.metype", "0x1a"));
    EXPECT_EQ(dissected[i].find("_ws.malformed"), std::string::npos) << "with its stated bytes present";
  }
}

}  // namespace
}  // namespace corvane::mme::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug 1.0 reply pump and the replies it returns.
#include <gtest/gtest.h>

#include "mme/hp1_frames.h"
#include "mme_fixture.h"

namespace corvane::mme::testing {
namespace {

// Feeds HomePlug 1.0 replies to the message layer and checks which discovery hooks they reach. A
// test puts frames on the simulated wire with arrive(), and processHp1Replies() then takes the
// waiting frames in one pass and hands their contents to RecordingHooks. Its return value speaks
// for the last frame taken, not for the pass as a whole, so the order of arrival matters. The
// recorded calls pile up across passes, which is why tests clear them before checking a second
// pass.
class ReplyPumpTest : public LayerTest {
 protected:
  // A vendor reply (code with bit 7) whose body from byte 21 is `body`.
  static Bytes vendorReply(std::uint8_t code, const Bytes& body, std::size_t length = 60) {
    // The identifier fills bytes 17 to 19 and the code byte 20, which puts the body at byte 21.
    // hp1Frame states the entry length from this data, without the padding.
    Bytes data = hex("000487");
    data.push_back(code);
    data.insert(data.end(), body.begin(), body.end());
    return hp1Frame(kEntryVendor, data, length);
  }
  // A version reply: flags byte 21, kind, major, minor, then the counted texts.
  static Bytes versionReply(std::uint8_t flags, std::uint8_t kind, std::uint8_t major, std::uint8_t minor,
                            const std::string& vendor, const std::string& product, std::size_t length = 120) {
    // The vendor count is byte 26 and its text starts at 27. The product count follows the text
    // directly, so its place moves: after "ACME" it is byte 31.
    Bytes body{flags, 0x00, kind, major, minor, static_cast<std::uint8_t>(vendor.size())};
    body.insert(body.end(), vendor.begin(), vendor.end());
    body.push_back(static_cast<std::uint8_t>(product.size()));
    body.insert(body.end(), product.begin(), product.end());
    return vendorReply(0x90, body, length);
  }
};

TEST_F(ReplyPumpTest, VendorReplyWithoutTheReplyBitChangesNothing) {
  arrive(versionReply(0x00, 0, 2, 5, "ACME", "Plug"));
  Bytes request = versionReply(0x00, 0, 2, 5, "ACME", "Plug");
  request[20] = 0x10;
  arrive(request);
  process();
  replies.calls.clear();
  arrive(request);
  EXPECT_FALSE(process());
  EXPECT_TRUE(replies.calls.empty());
}

TEST_F(ReplyPumpTest, OwnStatisticsRequestIsHandledButChangesNothing) {
  arrive(makeNetworkStatsRequest(kCardMac, kBroadcastMac));
  EXPECT_TRUE(process());
  EXPECT_TRUE(replies.calls.empty());
  arrive(hp1Frame(kEntryNetworkStats, {0x02}, 80, 0xBB));
  EXPECT_TRUE(process());
  EXPECT_EQ(replies.calls, std::vector<std::string>{"stats"});
}

TEST_F(ReplyPumpTest, LastFrameALocalReadReplyGivesFalseThoughTheValueIsStored) {
  arrive(hp1Frame(kEntryParametersReply, {}));
  Bytes firmware{0x20};
  const std::string text = "1.4.0-build7";
  firmware.insert(firmware.end(), text.begin(), text.end());
  arrive(hp1Frame(kEntryLocalReadReply, firmware, 60, static_cast<int>(text.size())));
  EXPECT_FALSE(process());
  EXPECT_EQ(replies.calls, (std::vector<std::string>{"station", "firmware"}));
  EXPECT_EQ(replies.firmwareText, text);
}

TEST_F(ReplyPumpTest, KeyWindowComesFromByteNineteen) {
  arrive(hp1Frame(kEntryLocalReadReply, hex("21 01 a1a2a3a4a5a6a7a8"), 60, 9));
  process();
  EXPECT_EQ(replies.keyWindow, (KeyWindow{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}));
  Bytes cut = hp1Frame(kEntryLocalReadReply, hex("21 01 b1b2b3"), 22, 9);
  arrive(cut);
  replies.calls.clear();
  process();
  EXPECT_TRUE(replies.calls.empty()) << "a frame without the whole window stores nothing";
}

TEST_F(ReplyPumpTest, VersionReplyOfTheLocalDevice) {
  arrive(versionReply(0x00, 0, 2, 5, "ACME", ""));
  EXPECT_TRUE(process());
  EXPECT_EQ(replies.calls, std::vector<std::string>{"localVersion"});
  EXPECT_EQ(replies.versionSource, kDeviceMac);
  EXPECT_EQ(replies.texts.version, "Version 2.5");
  EXPECT_EQ(replies.texts.vendor, "ACME");
  EXPECT_EQ(replies.texts.product, " ");
}

TEST_F(ReplyPumpTest, VersionReplyOfARemoteDevice) {
  struct Case {
    std::uint8_t minor;
    const char* version;
  };
  for (const Case& c : {Case{0x15, "Version 1.2"}, Case{0x16, "Version 1.4"}}) {
    replies.calls.clear();
    arrive(versionReply(0x01, 1, 9, c.minor, "", "TurboPlug"));
    EXPECT_TRUE(process());
    EXPECT_EQ(replies.calls, std::vector<std::string>{"remoteVersion"});
    EXPECT_EQ(replies.texts.version, c.version);
    EXPECT_EQ(replies.texts.vendor, " ");
    EXPECT_EQ(replies.texts.product, "TurboPlug");
  }
}

TEST_F(ReplyPumpTest, CountedTextsStopAtTheFrameAndTheirField) {
  const std::string longText(100, 'v');
  arrive(versionReply(0x00, 0, 1, 0, longText, "P", 240));
  process();
  EXPECT_EQ(replies.texts.vendor, std::string(79, 'v'));
  EXPECT_EQ(replies.texts.product, "P");

  // A count that runs past the end of the frame takes only what the frame holds.
  Bytes cut = versionReply(0x00, 0, 1, 0, "", "");
  cut.resize(30);
  cut[26] = 200;
  cut[27] = 'A';
  cut[28] = 'B';
  cut[29] = 'C';
  arrive(cut);
  process();
  EXPECT_EQ(replies.texts.vendor, "ABC");
  EXPECT_EQ(replies.texts.product, " ");
}

TEST_F(ReplyPumpTest, StationRatesComeEntryByEntry) {
  Bytes body = hex("000487aabbcc 1234 000000000000 000487aabbcd 0208 000000000000 ffffffffffff 9999");
  Bytes frame = vendorReply(0x98, body, 60);
  frame[16] = 3 + 2 * 14;  // two entries stated, a third is in the frame
  arrive(frame);
  EXPECT_TRUE(process());
  ASSERT_EQ(replies.rates.size(), 2u);
  EXPECT_EQ(replies.rates[0], std::make_pair(kRemoteMac, std::uint16_t{0x1234}));
  EXPECT_EQ(replies.rates[1].second, 0x0208);

  replies.rates.clear();
  frame[16] = 3 + 10 * 14;  // more entries stated than the frame holds
  arrive(frame);
  process();
  EXPECT_EQ(replies.rates.size(), 2u);
}

TEST_F(ReplyPumpTest, OtherVendorRepliesLeaveANoteInTheTextBuffer) {
  std::string text;
  Bytes extended = vendorReply(0xA3, {});
  arrive(extended);
  EXPECT_FALSE(process(&text));
  EXPECT_EQ(text, "Extended Stats response received (0).");
  arrive(vendorReply(0xC4, {}));
  EXPECT_FALSE(process(&text));
  EXPECT_EQ(text, "Unknown private response received (0).");
  EXPECT_TRUE(replies.calls.empty());
}

TEST_F(ReplyPumpTest, EachEntryTypeIsHandledAsItsRowSays) {
  struct Case {
    std::uint8_t type;
    Bytes data;
    bool handled;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {kEntryLocalReadRequest, {0x20}, true, {}},
      {kEntryKeySetConfirm, {}, true, {}},
      {kEntryParametersReply, {}, true, {"station"}},
      {kEntryParameterRead, Bytes(51, 1), true, {"image"}},
      {kEntryParameterRead, Bytes(15, 0), true, {}},
      {kEntryParametersRequest, {}, false, {}},
      {0x55, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.type});
    replies.calls.clear();
    arrive(hp1Frame(c.type, c.data, 80));
    EXPECT_EQ(process(), c.handled);
    EXPECT_EQ(replies.calls, c.calls);
  }
}

// Stopping at an AV frame left the rest waiting: a stream of them filled the
// capture until the kernel dropped the answers.
TEST_F(ReplyPumpTest, AnAvFrameIsDroppedAndThePassGoesOn) {
  arrive(hp1Frame(kEntryParametersReply, {}));
  arrive(avFrame(0xA001, {}, 88));
  arrive(hp1Frame(kEntryParametersReply, {}));
  EXPECT_TRUE(process());
  EXPECT_EQ(replies.calls.size(), 2u);
  arrive(avFrame(0xA001, {}, 88));
  EXPECT_FALSE(process()) << "the last frame taken was not a reply";
}

TEST_F(ReplyPumpTest, PumpRunsOneHundredMillisecondsAndGivesTheLastResult) {
  arrive(hp1Frame(kEntryParametersReply, {}), 30);
  const std::uint64_t start = clock.nowMs();
  EXPECT_FALSE(pump()) << "the last pass took nothing";
  EXPECT_GE(clock.nowMs() - start, kReplyPumpMs);
  EXPECT_EQ(replies.calls, std::vector<std::string>{"station"});
  arrive(hp1Frame(kEntryParametersReply, {}), 99);
  pump();
  EXPECT_EQ(replies.calls, (std::vector<std::string>{"station", "station"})) << "a reply at the end is still taken";
}

// Every prefix of every reply: the pump never reads past a frame.
TEST_F(ReplyPumpTest, EveryPrefixOfEveryReplyIsHandledCleanly) {
  const Bytes frames[] = {
      versionReply(0x00, 0, 2, 5, "ACME", "Plug"),
      vendorReply(0x98, hex("000487aabbcc 1234 000000000000"), 60),
      hp1Frame(kEntryLocalReadReply, hex("20 414243"), 60, 40),
      hp1Frame(kEntryLocalReadReply, hex("21 01 a1a2a3a4a5a6a7a8"), 60, 9),
      hp1Frame(kEntryNetworkStats, {0x02}, 80, 0xBB),
      hp1Frame(kEntryParameterRead, Bytes(51, 1), 80),
  };
  for (const Bytes& reply : frames) {
    for (std::size_t cut = 0; cut < reply.size(); ++cut) {
      arrive(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(cut)));
      process();
      if (cut > 18 && cut < 24 && reply[15] == kEntryLocalReadReply && reply[17] == 0x20) {
        EXPECT_EQ(replies.firmwareText, std::string("ABC").substr(0, cut - 18));
      }
    }
  }
}

}  // namespace
}  // namespace corvane::mme::testing

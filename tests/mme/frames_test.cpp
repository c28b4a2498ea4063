// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips against fixtures: every builder's frame byte for byte, every
// confirmation type decoded into AvResult fields, and every fixture cut to
// every shorter length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "frame_fixtures.h"
#include "mme/error_indicator.h"

namespace corvane::mme::testing {
namespace {

// Checks both directions of the message layer: the frames it sends and the AV confirmations it
// decodes. Decoding runs from a table: patternFrame makes a frame whose bytes give their own
// position, decodeAvMessage fills an AvResult, and expectDecoded compares that with the row, so a
// copy from a wrong offset shows up as a wrong value. The same rows feed a prefix test that cuts
// the frames short. Other tests look at what decoding leaves behind in the layer, a cleared
// transfer or a waiting response, so there the order of starting, decoding and checking matters.
class FramesTest : public LayerTest {};

TEST_F(FramesTest, EveryBuilderProducesItsFixtureByteForByte) {
  for (const BuilderFixture& fixture : builderFixtures()) {
    SCOPED_TRACE(fixture.name);
    // Cleared before each build so that the bytes cannot depend on a transfer left by the fixture
    // before it.
    layer.clearTransferState();
    EXPECT_EQ(fixture.build(layer), fixture.expected);
  }
}

TEST_F(FramesTest, SendersUseTheCardTheyNameAndTheLocalDeviceAddress) {
  wire.addInterface("sim1", Mac{0x02, 0, 0, 0, 0, 2});
  link.openAllCards();
  ASSERT_TRUE(layer.sendLocalRead(1, kRemoteMac, kLocalReadFirmwareText));
  ASSERT_TRUE(layer.sendVendorRequest(1, kBroadcastMac, kVendorVersionQuery, nullptr, 1));
  ASSERT_TRUE(layer.sendAvRequest(1, kAvLocalAddress, kMsgNetworkInfo));
  const auto frames = wire.sentFrames("sim1");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], hex("000487aabbcc 020000000002 887b 01 12 01 20", 272));
  EXPECT_EQ(frames[1], hex("ffffffffffff 020000000002 887b 01 02 05 000487 10 00", 60));
  EXPECT_EQ(frames[2], hex("00b052000001 020000000002 88e1 00 38a0 00b052", 64));
  EXPECT_TRUE(wire.sentFrames("sim0").empty());
}

TEST_F(FramesTest, VendorRequestWithMoreDataThanTheFrameHoldsIsNotSent) {
  const std::array<std::uint8_t, 15> data{};
  EXPECT_FALSE(layer.sendVendorRequest(0, kBroadcastMac, 0x10, data.data(), 15));
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(layer.sendVendorRequest(0, kBroadcastMac, 0x10, data.data(), 14));
}

// A frame whose byte i is i (from byte 20), with a few bytes set on top.
Bytes patternFrame(std::uint16_t type, std::size_t length,
                   const std::vector<std::pair<std::size_t, std::uint8_t>>& set = {}) {
  // The length must be at least 20, because the subtraction is unsigned and would wrap. Values
  // wrap too: byte 276 holds 20 again, so an offset wrong by exactly 256 would go unnoticed.
  Bytes body(length - 20);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(20 + i);
  Bytes frame = avFrame(type, body, length);
  for (auto [at, value] : set) frame[at] = value;
  return frame;
}

// For example, {30, 23, 64} says that record bytes 30 to 93 equal frame bytes 23 to 86.
struct Copy {
  std::size_t record, frame, count;  // record bytes [record, record+count) = frame bytes from `frame`
};

// One row gives both the input and the expected result. Positions in `set` count from the start of
// the frame, those in `values` from the start of the record. Rows that expect status 20 leave
// frame byte 20 alone, so the status read there is the pattern's own value.
struct DecodeCase {
  const char* name;
  std::uint16_t type;
  std::size_t length;
  std::vector<std::pair<std::size_t, std::uint8_t>> set;
  std::uint32_t kind, resultClass;
  std::uint8_t status;
  bool valid;
  std::uint32_t dataLength;
  std::vector<Copy> copies;
  std::vector<std::pair<std::size_t, std::uint8_t>> values;  // record bytes with fixed values
};

const std::vector<DecodeCase>& decodeCases() {
  // The expected data length need not follow the frame: the network information row expects 1505
  // although its 200-byte frame supplies only 179 copied bytes. Zeros in the last column often sit
  // just past a copy and show that it stopped there, as record byte 33 does after the copy to
  // bytes 30 to 32.
  static const std::vector<DecodeCase> cases{
      {"get version", 0xA001, 88, {{20, 0}, {21, 3}, {22, 7}}, 4, 2, 0, true, 67, {{30, 23, 64}},
       {{28, 3}, {29, 7}}},
      {"reset", 0xA01D, 60, {{20, 5}}, 5, 2, 5, false, 0, {}, {}},
      {"0xA031 form 0", 0xA031, 64, {{21, 0}}, 1, 2, 20, true, 43, {{28, 21, 3}, {31, 24, 40}}, {}},
      {"0xA031 form 1", 0xA031, 300, {{21, 1}}, 1, 2, 20, true, 250, {{28, 21, 3}, {31, 24, 247}}, {}},
      {"0xA031 form 2", 0xA031, 320, {{21, 2}}, 1, 2, 20, true, 290, {{28, 21, 3}, {31, 24, 287}}, {}},
      {"0xA031 other form", 0xA031, 64, {{21, 9}}, 1, 2, 20, true, 0, {{28, 21, 3}}, {{31, 0}}},
      {"0xA035", 0xA035, 60, {}, 0, 0, 20, true, 7, {{28, 21, 7}}, {{35, 0}}},
      {"0xA036 mode 0", 0xA036, 190, {{34, 0x50}}, 0, 0, 0, true, 168,
       {{28, 21, 13}, {42, 35, 15}, {57, 50, 136}}, {{41, 0x50}, {193, 0}, {194, 0x50}, {195, 57}}},
      {"0xA036 mode 3", 0xA036, 190, {{34, 0x53}}, 0, 0, 0, true, 168, {{28, 21, 13}},
       {{41, 0x53}, {193, 3}, {194, 0x50}, {195, 0}, {57, 0}}},
      {"network information", 0xA039, 200, {{20, 1}}, 3, 2, 0, true, 1505, {{29, 21, 179}}, {{28, 1}}},
      {"set key", 0xA051, 60, {{20, 1}}, 8, 2, 1, false, 0, {}, {}},
      {"0xA055", 0xA055, 90, {}, 2, 2, 20, true, 65, {{28, 21, 65}}, {{93, 0}}},
      {"read configuration block", 0xA059, 60, {{20, 7}, {21, 3}}, 16, 2, 0, true, 1506, {{30, 22, 3}},
       {{28, 7}, {29, 3}, {33, 0}}},
      {"0xA05D", 0xA05D, 60, {{20, 2}}, 12, 2, 2, false, 0, {}, {}},
      {"host action", 0xA062, 60, {{20, 4}}, 6, 1, 0, true, 1, {}, {{28, 4}, {29, 0}}},
      {"0xA06D", 0xA06D, 60, {}, 11, 2, 20, true, 0, {{28, 21, 2}}, {{30, 0}}},
      {"0xA071", 0xA071, 603, {}, 10, 2, 20, false, 0, {{28, 21, 582}}, {{610, 0}}},
      {"0xA07D", 0xA07D, 60, {{20, 3}}, 13, 2, 3, false, 0, {}, {}},
      {"0xA091", 0xA091, 606, {}, 14, 2, 20, false, 0, {{28, 21, 585}}, {{613, 0}}},
      {"0xA095", 0xA095, 60, {{20, 6}}, 15, 2, 6, false, 0, {}, {}},
  };
  return cases;
}

// The frame is passed along because the expected copies are read from it rather than written out
// in the row. A failed ASSERT in here leaves only this helper; the caller goes on with its next
// row.
void expectDecoded(const DecodeCase& c, const Bytes& frame, const AvResult& r) {
  EXPECT_EQ(r.kind(), c.kind);
  EXPECT_EQ(r.resultClass(), c.resultClass);
  EXPECT_EQ(r.type(), c.type);
  EXPECT_EQ(r.status(), c.status);
  EXPECT_EQ(r.valid(), c.valid);
  EXPECT_EQ(r.dataLength(), c.dataLength);
  EXPECT_EQ(r.destination(), kCardMac);
  EXPECT_EQ(r.source(), kDeviceMac);
  for (const Copy& copy : c.copies)
    for (std::size_t i = 0; i < copy.count; ++i) ASSERT_EQ(r.at(copy.record + i), frame[copy.frame + i]) << copy.record + i;
  for (auto [at, value] : c.values) EXPECT_EQ(r.at(at), value) << at;
}

TEST_F(FramesTest, EveryConfirmationTypeDecodesIntoItsFields) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes frame = patternFrame(c.type, c.length, c.set);
    // A new result for each row, so that bytes from a longer message cannot satisfy the checks of
    // a shorter one.
    AvResult result;
    ASSERT_EQ(layer.decodeAvMessage(frame, result), 0);
    expectDecoded(c, frame, result);
  }
}

TEST_F(FramesTest, GetVersionConfirmationGivesChipAndVersionText) {
  // Status 0, device 3 and a text length of 7, which is the number of characters in the text
  // appended below.
  Bytes body = hex("00 03 07");
  const std::string text = "INT6400";
  body.insert(body.end(), text.begin(), text.end());
  AvResult result;
  ASSERT_EQ(layer.decodeAvMessage(avFrame(0xA001, body, 88), result), 0);
  EXPECT_EQ(result.deviceId(), 3);
  EXPECT_EQ(result.versionText(), "INT6400");
}

TEST_F(FramesTest, HeaderFaultsGiveTheirCodes) {
  struct Case {
    const char* name;
    Bytes frame;
    int code;
  };
  // These two frames are sound but for one byte: byte 14 is the message version and byte 19 the
  // last byte of the identifier. Their type is a handled one, yet the result must still say
  // kNoMessageType, so a bad header is refused before the type is recorded.
  Bytes badVersion = avFrame(0xA001, {}, 88);
  badVersion[14] = 1;
  Bytes badOui = avFrame(0xA001, {}, 88);
  badOui[19] = 0x53;
  const Case cases[] = {
      {"HomePlug 1.0 frame", hp1Frame(0x08, {}), kErrorNotAvFrame},
      {"message version 1", badVersion, kErrorMissing},
      {"other identifier", badOui, kErrorMissing},
      {"type not handled", avFrame(0xA000, {}, 64), kErrorUnhandledType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvResult result;
    // Without this, the code left by the previous case could make the check below pass.
    clearLastError();
    EXPECT_EQ(layer.decodeAvMessage(c.frame, result), -1);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_EQ(result.status(), c.code);
    EXPECT_EQ(result.type(), kNoMessageType);
  }
  AvResult result;
  EXPECT_EQ(layer.decodeAvMessage(std::span<const std::uint8_t>(), result), -1);
  EXPECT_EQ(lastError(), kErrorMissing);
}

TEST_F(FramesTest, ShortGetVersionLeavesOnlyTypeAddressesKindAndCode) {
  AvResult result;
  // One byte short of the 88 that decode. Bytes 20 to 22 and the pattern are in the frame, so the
  // all-zero check at the end proves that the length is tested before anything is copied.
  const Bytes frame = patternFrame(0xA001, 87, {{20, 0}, {21, 3}, {22, 7}});
  EXPECT_EQ(layer.decodeAvMessage(frame, result), -1);
  EXPECT_EQ(lastError(), kErrorMissing);
  EXPECT_EQ(result.type(), 0xA001);
  EXPECT_EQ(result.source(), kDeviceMac);
  EXPECT_EQ(result.status(), kErrorMissing);
  EXPECT_FALSE(result.valid());
  EXPECT_EQ(result.dataLength(), 0u);
  const auto data = result.data();
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(FramesTest, ConfirmationsThatEndATransferClearItEvenWhenShort) {
  struct Case {
    std::uint16_t type;
    std::size_t length;
    std::uint32_t kind;
    int result;
  };
  const Case cases[] = {{0xA00D, 60, 7, 0}, {0xA029, 60, 7, 0}, {0xA029, 21, 7, -1}, {0xA00D, 21, 7, -1},
                        {0xA07D, 60, 13, 0}, {0xA01D, 20, 5, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case needs a transfer under way first; otherwise the checks for a cleared request and
    // operation would hold without the decoder doing anything.
    ASSERT_EQ(layer.startModuleWrite(kCardMac, kAvLocalAddress, {}, smallBlock(), 0x20), 0);
    AvResult result;
    EXPECT_EQ(layer.decodeAvMessage(patternFrame(c.type, c.length, {{20, 0}}), result), c.result);
    EXPECT_EQ(result.kind(), c.kind);
    EXPECT_EQ(result.resultClass(), kClassFinal);
    // Checked for the failing cases as well: a confirmation cut to 21 bytes returns -1 and still
    // ends the transfer.
    EXPECT_FALSE(layer.pendingRequest().pending);
    EXPECT_EQ(layer.transferState().operation, 0u);
  }
}

TEST_F(FramesTest, HostActionIndicationLeavesAResponseToItsSender) {
  struct Case {
    std::size_t length;
    int result;
    std::uint8_t answer;
  };
  for (const Case& c : {Case{60, 0, 0x00}, Case{20, -1, 0x01}}) {
    SCOPED_TRACE(c.length);
    AvResult result;
    Bytes frame = avFrame(0xA062, {}, 60);
    // Cutting to 20 leaves the bare header. Decoding then fails, but a response is still queued,
    // with 0x01 in place of 0x00 as its answer.
    frame.resize(c.length);
    EXPECT_EQ(layer.decodeAvMessage(frame, result), c.result);
    const PendingRequest& p = layer.pendingRequest();
    EXPECT_TRUE(p.pending);
    EXPECT_EQ(p.messageType, 0xA063);
    // The response swaps the addresses of the indication, and its type is the indication's plus
    // one.
    EXPECT_EQ(p.destination, kDeviceMac);
    EXPECT_EQ(p.source, kCardMac);
    EXPECT_EQ(p.fixedLength, 1u);
    EXPECT_EQ(p.fixedBody[0], c.answer);
  }
}

// Every fixture cut to every shorter length: a clean failure, or a partial
// result whose copies hold nothing the prefix did not carry.
TEST_F(FramesTest, EveryPrefixOfEveryConfirmationDecodesCleanly) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes frame = patternFrame(c.type, c.length, c.set);
    for (std::size_t cut = 0; cut < frame.size(); ++cut) {
      AvResult result;
      const Bytes prefix(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
      const int decoded = layer.decodeAvMessage(prefix, result);
      ASSERT_TRUE(decoded == 0 || decoded == -1) << cut;
      if (decoded == -1) {
        EXPECT_FALSE(result.valid()) << cut;
        EXPECT_EQ(result.dataLength(), 0u) << cut;
      }
      for (const Copy& copy : c.copies)
        for (std::size_t i = 0; i < copy.count; ++i) {
          // If network information cut at 100 decodes with 0, record bytes 29 to 107 must hold
          // frame bytes 21 to 99, and bytes 108 to 207 must be zero. After a failure the whole
          // copied range must be zero.
          const std::uint8_t expected = copy.frame + i < cut && decoded == 0 ? frame[copy.frame + i] : 0;
          ASSERT_EQ(result.at(copy.record + i), expected) << "cut " << cut << " record byte " << copy.record + i;
        }
    }
  }
}

TEST_F(FramesTest, EveryPrefixOfEveryBuiltRequestDecodesCleanly) {
  for (const BuilderFixture& fixture : builderFixtures()) {
    SCOPED_TRACE(fixture.name);
    for (std::size_t cut = 0; cut < fixture.expected.size(); ++cut) {
      AvResult result;
      const Bytes prefix(fixture.expected.begin(), fixture.expected.begin() + static_cast<std::ptrdiff_t>(cut));
      clearLastError();
      EXPECT_EQ(layer.decodeAvMessage(prefix, result), -1);
      // A failure has to leave a code as well as return -1; the code was cleared just before, so
      // it must come from this call.
      EXPECT_NE(lastError(), kNoError);
    }
  }
}

}  // namespace
}  // namespace corvane::mme::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// Which confirmation answers a request, and the exchange's waits on a
// simulated wire with a manual clock.
#include <gtest/gtest.h>

#include "mme/confirm_match.h"
#include "mme_fixture.h"

namespace corvane::mme::testing {
namespace {

// A table checks answersRequest by itself, then the fixture tests drive a message layer whose
// frames travel over a simulated wire. A scripted Device schedules its replies some milliseconds
// ahead, and further frames can be put on the wire by hand. Time comes from a manual clock, so
// elapsed waits are compared for equality rather than within a tolerance. A test sets the Device's
// latency or status, or detaches it, before it sends, because a reply is fixed when the request
// reaches the station.
constexpr Mac kOtherDevice{0x00, 0xB0, 0x52, 0x99, 0x99, 0x99};

// A request from the card: the AV header of `type` to `destination`, then `body`.
Bytes request(std::uint16_t type, const Mac& destination, const Bytes& body = {}) {
  // Both addresses are given because avFrame's defaults run the other way, from the device to the
  // card, as the confirmations below use them.
  return avFrame(type, body, 60, kCardMac, destination);
}

// Body of a read-module request (module, length, offset) and of its confirmation.
Bytes readBody(std::uint8_t module, std::uint16_t length, std::uint32_t offset) {
  Bytes b(8, 0);
  b[0] = module;
  putLe16(b, 2, length);
  putLe32(b, 4, offset);
  return b;
}
Bytes readConfirmBody(std::uint8_t module, std::uint16_t length, std::uint32_t offset) {
  // Four bytes precede the module here, so each field sits four places later than in the request:
  // module at 4, length at 6, offset at 8.
  Bytes b(16, 0);
  b[4] = module;
  putLe16(b, 6, length);
  putLe32(b, 8, offset);
  return b;
}
Bytes writeConfirmBody(std::uint8_t module, std::uint16_t length, std::uint32_t offset) {
  // One byte precedes the module and no padding follows it, so length and offset start at the odd
  // positions 3 and 5.
  Bytes b(9, 0);
  b[1] = module;
  putLe16(b, 3, length);
  putLe32(b, 5, offset);
  return b;
}

TEST(AnswersRequest, OnlyTheConfirmationOfThisRequestFromTheDeviceAskedToTheCard) {
  const Bytes version = request(kMsgGetVersion, kDeviceMac);
  const Bytes alias = request(kMsgGetVersion, kAvLocalAddress);
  const Bytes broadcast = request(kMsgGetVersion, kBroadcastMac);
  // Offset 2048 with chunks of 1024 is the third chunk, which lets the table offer both the
  // preceding chunk and offset 0 as wrong answers.
  const Bytes read = request(kMsgReadModule, kDeviceMac, readBody(2, 1024, 2048));
  Bytes writeBody(12, 0);
  writeBody[0] = 2;
  putLe16(writeBody, 2, 1024);
  putLe32(writeBody, 4, 2048);
  const Bytes write = request(kMsgWriteModule, kDeviceMac, writeBody);
  // Setting the confirm bit on 0xA000 gives 0xA001, the expected type. Only the version byte is
  // then changed, so that byte alone must cause the rejection.
  Bytes standardConfirm = avFrame(kMsgGetVersion | kConfirmBit, {});
  standardConfirm[kAvVersionOffset] = kAvStandardVersion;
  Bytes otherOui = avFrame(0xA001, {});
  // Bytes 17 to 19 hold the vendor's 00 B0 52; changing the last one is the smallest difference
  // that makes it another vendor.
  otherOui[19] = 0x53;
  const Bytes chunk = avFrame(0xA025, readConfirmBody(2, 1024, 2048));
  // The body starts at byte 20 and its offset field at 28, so a cut at 30 keeps module and length
  // but only half of the four offset bytes.
  const Bytes truncated(chunk.begin(), chunk.begin() + 30);
  struct Case {
    const char* what;
    // Held by reference: the requests above must stay alive for as long as the table is used.
    const Bytes& asked;
    Bytes confirm;
    // Left empty while the local device is unknown. It decides the outcome in the alias rows,
    // where the request's destination does not name the device that will answer.
    Mac localDevice;
    bool answers;
  };
  const Case cases[] = {
      {"the confirmation", version, avFrame(0xA001, {}), {}, true},
      {"another type", version, avFrame(0xA039, {}), {}, false},
      {"the request type itself", version, avFrame(0xA000, {}), {}, false},
      {"another message version", version, standardConfirm, {}, false},
      {"another vendor", version, otherOui, {}, false},
      {"from another device", version, avFrame(0xA001, {}, 60, kOtherDevice), {}, false},
      {"to another card", version, avFrame(0xA001, {}, 60, kDeviceMac, kRemoteMac), {}, false},
      {"from the card itself", version, avFrame(0xA001, {}, 60, kCardMac), {}, false},
      {"alias, local device not known yet", alias, avFrame(0xA001, {}, 60, kOtherDevice), {}, true},
      {"alias, from the local device", alias, avFrame(0xA001, {}), kDeviceMac, true},
      {"alias, from another device", alias, avFrame(0xA001, {}, 60, kOtherDevice), kDeviceMac, false},
      {"broadcast, any device", broadcast, avFrame(0xA001, {}, 60, kOtherDevice), {}, true},
      {"the chunk asked", read, avFrame(0xA025, readConfirmBody(2, 1024, 2048)), {}, true},
      {"the chunk before (a repeat)", read, avFrame(0xA025, readConfirmBody(2, 1024, 1024)), {}, false},
      {"offset 0", read, avFrame(0xA025, readConfirmBody(2, 1024, 0)), {}, false},
      {"an empty chunk", read, avFrame(0xA025, readConfirmBody(2, 0, 2048)), {}, false},
      {"another module", read, avFrame(0xA025, readConfirmBody(1, 1024, 2048)), {}, false},
      {"a commit confirmation", read, avFrame(0xA029, {}), {}, false},
      {"the chunk written", write, avFrame(0xA021, writeConfirmBody(2, 1024, 2048)), {}, true},
      {"another chunk written", write, avFrame(0xA021, writeConfirmBody(2, 1024, 1024)), {}, false},
      {"a truncated confirmation", read, truncated, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(answersRequest(c.asked, c.confirm, c.localDevice), c.answers) << c.what;
}

class ExchangeTest : public LayerTest {
 protected:
  // A device that answers get-version after its latency.
  struct Device : link::WireStation {
    unsigned latencyMs = 3;
    // Copied into the first body byte of both replies; a nonzero value makes the device refuse.
    std::uint8_t status = 0;
    void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
      // The length check comes first because bytes 15 and 16 are read. The type is stored low byte
      // first, so 00 A0 is 0xA000.
      if (length >= 17 && frame[15] == 0x00 && frame[16] == 0xA0) {
        // After the status come device id 2, the text length 3 and the letters ABC, which the
        // first exchange test reads back.
        Bytes body = hex("00 02 03 414243");
        body[0] = status;
        reply(avFrame(0xA001, body, 88), latencyMs);
      }
      // Set key, 0xA050, is answered by 0xA051 with the status as its whole body.
      if (length >= 17 && frame[15] == 0x50 && frame[16] == 0xA0) reply(avFrame(0xA051, {status}), latencyMs);
    }
  };
  // The fixture keeps its own shared pointer, so a test can still change the latency or status of
  // the station on the wire.
  ExchangeTest() : device(std::make_shared<Device>()) { wire.attach("sim0", device); }
  std::shared_ptr<Device> device;
};

TEST_F(ExchangeTest, TheAnswerIsTakenTheMomentItArrives) {
  ASSERT_TRUE(layer.sendAvRequest(0, kDeviceMac, kMsgGetVersion));
  const std::uint64_t sentAt = clock.nowMs();
  AvResult result;
  ASSERT_TRUE(layer.waitForConfirm(kMsgGetVersion, result));
  EXPECT_EQ(clock.nowMs() - sentAt, device->latencyMs) << "at the device's latency, past its own echo";
  EXPECT_EQ(result.deviceId(), 2);
  EXPECT_EQ(result.versionText(), "ABC");
}

TEST_F(ExchangeTest, WhatDoesNotAnswerIsDroppedAndTheWaitEndsAtItsDeadline) {
  device->latencyMs = kConfirmWaitMs + 50;  // the real answer comes too late
  ASSERT_TRUE(layer.sendAvRequest(0, kDeviceMac, kMsgGetVersion));
  const std::uint64_t sentAt = clock.nowMs();
  arrive(avFrame(0xA001, {}, 88, kOtherDevice), 5);
  arrive(avFrame(0xA039, Bytes(20, 0)), 6);
  arrive(hp1Frame(0x08, {}), 7);
  AvResult result;
  EXPECT_FALSE(layer.waitForConfirm(kMsgGetVersion, result));
  EXPECT_EQ(clock.nowMs() - sentAt, kConfirmWaitMs);
  EXPECT_FALSE(layer.waitForConfirm(kMsgNetworkInfo, result)) << "not the request that was sent";
}

TEST_F(ExchangeTest, FramesWaitingBeforeTheRequestNeverAnswerIt) {
  wire.detachAll("sim0");
  arrive(avFrame(0xA001, {}, 88));  // a late answer to some earlier request
  ASSERT_TRUE(layer.sendAvRequest(0, kDeviceMac, kMsgGetVersion));
  AvResult result;
  EXPECT_FALSE(layer.waitForConfirm(kMsgGetVersion, result));
}

TEST_F(ExchangeTest, ARefusalIsTheAnswerButNoConfirmation) {
  device->status = 0x01;
  // The body may stay empty, since the simulated device looks at the message type alone.
  const Bytes setKey = request(kMsgSetKey, kDeviceMac);
  AvResult result;
  const std::uint64_t sentAt = clock.nowMs();
  const Exchange exchange = layer.exchange(0, setKey, kConfirmWaitMs, result);
  // Answered and accepted are separate questions: a refusal ends the exchange, yet its nonzero
  // status keeps it from counting as success.
  EXPECT_TRUE(exchange.answered());
  EXPECT_FALSE(exchange.accepted(result));
  EXPECT_EQ(clock.nowMs() - sentAt, device->latencyMs) << "no waiting on for another answer";
}

TEST_F(ExchangeTest, AStopRequestEndsAWaitThatMayBeStopped) {
  wire.detachAll("sim0");
  ExchangeOptions options;
  int asked = 0;
  // Returns false on the first two calls and true on the third.
  options.stopRequested = [&asked] { return ++asked > 2; };
  AvResult result;
  const std::uint64_t sentAt = clock.nowMs();
  EXPECT_EQ(layer.exchange(0, request(kMsgGetVersion, kDeviceMac), 1000, result, options).outcome,
            ExchangeOutcome::Stopped);
  // Two refusals to stop cost one check interval each; the third call ends the wait without a
  // further interval, long before the 1000 ms limit.
  EXPECT_EQ(clock.nowMs() - sentAt, 2 * kStopCheckMs);
}

}  // namespace
}  // namespace corvane::mme::testing

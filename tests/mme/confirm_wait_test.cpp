// takeConfirm and waitForConfirm on a simulated wire with a manual clock.
#include <gtest/gtest.h>

#include "mme/error_indicator.h"
#include "mme_fixture.h"

namespace corvane::mme::testing {
namespace {

class ConfirmWaitTest : public LayerTest {};

TEST_F(ConfirmWaitTest, SetKeyConfirmationIsTakenOnlyWithStatusZero) {
  AvResult result;
  arrive(avFrame(0xA051, {0x01}));
  EXPECT_FALSE(layer.waitForConfirm(kMsgSetKey, result));
  arrive(avFrame(0xA051, {0x00}));
  EXPECT_TRUE(layer.waitForConfirm(kMsgSetKey, result));
  EXPECT_EQ(result.type(), 0xA051);
  EXPECT_EQ(result.kind(), kKindSetKey);
}

TEST_F(ConfirmWaitTest, CommitConfirmationEndsTheWaitOfAnyTransferRequest) {
  for (std::uint16_t request : {kMsgWriteModule, kMsgReadModule, kMsgWriteMemory, kMsgStartFirmware}) {
    SCOPED_TRACE(request);
    arrive(avFrame(0xA029, {0x00}));
    AvResult result;
    EXPECT_TRUE(layer.waitForConfirm(request, result));
    EXPECT_EQ(result.type(), 0xA029);
  }
  // Anybody's commit confirmation would otherwise answer the local device probe.
  for (std::uint16_t request : {kMsgGetVersion, kMsgSetKey, kMsgNetworkInfo}) {
    SCOPED_TRACE(request);
    arrive(avFrame(0xA029, {0x00}));
    AvResult result;
    EXPECT_FALSE(layer.waitForConfirm(request, result));
  }
}

TEST_F(ConfirmWaitTest, ValidDataIsTakenWhateverTheStatus) {
  Bytes body(70, 0);
  body[0] = 0x07;  // the device's status byte
  arrive(avFrame(0xA001, body, 88));
  AvResult result;
  EXPECT_TRUE(layer.takeConfirm(kMsgGetVersion, result));
  EXPECT_EQ(result.status(), 0x07);
}

TEST_F(ConfirmWaitTest, OtherFramesCostOneTwentyMillisecondWaitAndAreConsumed) {
  arrive(avFrame(0xA001, {}, 88));
  arrive(hp1Frame(0x08, {}));
  AvResult result;
  const std::uint64_t before = clock.nowMs();
  EXPECT_FALSE(layer.takeConfirm(kMsgSetKey, result));
  EXPECT_EQ(clock.nowMs() - before, kOtherFrameSleepMs) << "one wait for the pass, not one per frame";
  const std::uint64_t again = clock.nowMs();
  EXPECT_FALSE(layer.takeConfirm(kMsgSetKey, result));
  EXPECT_EQ(clock.nowMs(), again) << "nothing left waiting";

  arrive(avFrame(0xA051, {0x00}));
  const std::uint64_t start = clock.nowMs();
  EXPECT_TRUE(layer.takeConfirm(kMsgSetKey, result));
  EXPECT_EQ(clock.nowMs() - start, 1u);
}

TEST_F(ConfirmWaitTest, ConfirmationLaterInTheWindowIsStillTaken) {
  arrive(avFrame(0xA039, Bytes(20, 0), 60), 60);
  AvResult result;
  EXPECT_TRUE(layer.waitForConfirm(kMsgNetworkInfo, result));
  EXPECT_EQ(result.kind(), kKindNetworkInfo);
}

TEST_F(ConfirmWaitTest, WaitGivesUpAfterOneHundredMilliseconds) {
  arrive(avFrame(0xA039, Bytes(20, 0), 60), 150);
  AvResult result;
  const std::uint64_t start = clock.nowMs();
  EXPECT_FALSE(layer.waitForConfirm(kMsgNetworkInfo, result));
  EXPECT_GE(clock.nowMs() - start, kConfirmWaitMs);
  EXPECT_LT(clock.nowMs() - start, kConfirmWaitMs + 5);
}

TEST_F(ConfirmWaitTest, TruncatedConfirmationConfirmsNothing) {
  Bytes commit = avFrame(0xA029, {0x00});
  commit.resize(21);  // too short to carry its status for sure
  arrive(commit);
  AvResult result;
  EXPECT_FALSE(layer.takeConfirm(kMsgWriteModule, result));
}

TEST_F(ConfirmWaitTest, EchoOfTheRequestIsSkippedBeforeTheAnswer) {
  // A device that answers get-version on the wire.
  struct Device : link::WireStation {
    void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
      if (length >= 17 && frame[15] == 0x00 && frame[16] == 0xA0) reply(avFrame(0xA001, hex("00 02 03 414243"), 88), 2);
    }
  };
  wire.attach("sim0", std::make_shared<Device>());
  ASSERT_TRUE(layer.sendAvRequest(kAvLocalAddress, kMsgGetVersion));
  AvResult result;
  ASSERT_TRUE(layer.waitForConfirm(kMsgGetVersion, result));
  EXPECT_EQ(result.deviceId(), 2);
  EXPECT_EQ(result.versionText(), "ABC");
  EXPECT_EQ(result.source(), kDeviceMac);
}

}  // namespace
}  // namespace corvane::mme::testing

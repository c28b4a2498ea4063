// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the HomePlug AV encoders and of buildPendingRequest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "frame_fixtures.h"
#include "mme/error_indicator.h"

namespace corvane::mme::testing {
namespace {

// These tests pin down how the encoders and buildPendingRequest fail: they return 0 and leave the
// reason in the last-error value. That value outlives a call, so it is cleared before each call
// whose code is checked. A return of 0 with no error means that nothing was pending. Successful
// builds are checked for length, field positions and zero padding up to 64 bytes, and this helper
// compares the rest of a buffer from a given index.
bool allEqual(const Bytes& b, std::size_t from, std::uint8_t value) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), [value](std::uint8_t x) { return x == value; });
}

TEST(AvEncoders, BuffersTooSmallGiveZeroAndCode34) {
  using Encoder = std::size_t (*)(const Mac&, const Mac&, std::span<std::uint8_t>);
  // Naming the pointer type in each element gives the list one common type to deduce.
  for (Encoder encode : {Encoder{encodeGetVersion}, Encoder{encodeNetworkInfo}, Encoder{encodeReadConfigBlock}}) {
    // The sizes fall short at different points: 63 lacks one byte of the padded frame, 19 one byte
    // of the 20 header bytes, 16 ends inside the message header, and 10 and 1 inside the Ethernet
    // header.
    for (std::size_t capacity : {63u, 19u, 16u, 10u, 1u}) {
      SCOPED_TRACE(capacity);
      Bytes buffer(capacity, 0xAA);
      clearLastError();
      EXPECT_EQ(encode(kCardMac, kAvLocalAddress, buffer), 0u);
      EXPECT_EQ(lastError(), kErrorTooSmall);
    }
  }
  Bytes small(10, 0xAA);
  encodeGetVersion(kCardMac, kAvLocalAddress, small);
  EXPECT_TRUE(allEqual(small, 0, 0)) << "the Ethernet header does not fit: the buffer is zeroed";
}

TEST(AvEncoders, HeadersReportTheirOwnLengths) {
  Bytes buffer(20);
  EXPECT_EQ(buildAvHeader(kCardMac, kAvLocalAddress, buffer), 14u);
  EXPECT_EQ(buildAvMmeHeader(0xA024, std::span(buffer).subspan(14)), 6u);
  // The type follows the version byte at 14, low byte first.
  EXPECT_EQ(buffer[15], 0x24);
  EXPECT_EQ(buffer[16], 0xA0);
  clearLastError();
  // Starting at 15 leaves five bytes, one fewer than the header needs.
  EXPECT_EQ(buildAvMmeHeader(0xA024, std::span(buffer).subspan(15)), 0u);
  EXPECT_EQ(lastError(), kErrorTooSmall);
}

TEST(AvEncoders, MissingBufferGivesCode14) {
  clearLastError();
  EXPECT_EQ(encodeGetVersion(kCardMac, kAvLocalAddress, {}), 0u);
  EXPECT_EQ(lastError(), kErrorMissing);
  PendingRequest request;
  // Without this the call would return 0 with no error, before the missing buffer mattered.
  request.pending = true;
  clearLastError();
  EXPECT_EQ(buildPendingRequest(request, {}), 0u);
  EXPECT_EQ(lastError(), kErrorMissing);
}

TEST(AvEncoders, SetKeyRefusesOtherKeyProtectionBytes) {
  for (std::uint8_t protection : {0x01, 0x0E, 0xFF}) {
    SetKeyArguments key = sampleKey();
    key.keyProtection = protection;
    Bytes buffer(64);
    clearLastError();
    EXPECT_EQ(encodeSetKey(kCardMac, kAvLocalAddress, buffer, key), 0u);
    EXPECT_EQ(lastError(), kErrorRefused);
  }
  SetKeyArguments local = sampleKey();
  local.keyProtection = kKeyProtectionNone;
  Bytes buffer(64);
  EXPECT_EQ(encodeSetKey(kCardMac, kAvLocalAddress, buffer, local), 64u);
  // Position 37 is 20 header bytes, one leading body byte and the 16-byte membership key.
  EXPECT_EQ(buffer[37], 0x0F);
}

TEST(PendingRequests, NothingPendingGivesZeroAndLeavesTheBufferUntouched) {
  PendingRequest request;
  Bytes buffer(64, 0xAA);
  clearLastError();
  EXPECT_EQ(buildPendingRequest(request, buffer), 0u);
  EXPECT_EQ(lastError(), kNoError);
  EXPECT_TRUE(allEqual(buffer, 0, 0xAA));
}

TEST(PendingRequests, OneFixedByteIsPaddedToSixtyFourWithZeros) {
  PendingRequest request;
  request.pending = true;
  request.messageType = kMsgCommit;
  const std::uint8_t flags = 0x13;
  request.setFixedBody(std::span(&flags, 1));
  // The 0xAA fill proves that the padding zeros are written and not simply left over.
  Bytes buffer(kAvRequestBufferSize, 0xAA);
  ASSERT_EQ(buildPendingRequest(request, buffer), 64u);
  EXPECT_EQ(buffer[20], 0x13);
  // Cuts off the part beyond the frame, which the zero check must not cover.
  buffer.resize(64);
  EXPECT_TRUE(allEqual(buffer, 21, 0));
  EXPECT_FALSE(request.pending);
}

TEST(PendingRequests, RequestIsConsumedEvenWhenItDoesNotFit) {
  const Bytes data(1024, 0x5A);
  PendingRequest request;
  request.pending = true;
  request.messageType = kMsgWriteModule;
  request.data = data.data();
  request.dataLength = 1024;
  Bytes buffer(1000);
  clearLastError();
  EXPECT_EQ(buildPendingRequest(request, buffer), 0u);
  EXPECT_EQ(lastError(), kErrorTooSmall);
  // A failed build still clears the flag, so a caller that wants to retry must set the request up
  // again.
  EXPECT_FALSE(request.pending);

  PendingRequest noData;
  noData.pending = true;
  // A length without a data pointer is reported as missing data, not as a buffer that is too
  // small.
  noData.dataLength = 4;
  clearLastError();
  EXPECT_EQ(buildPendingRequest(noData, buffer), 0u);
  EXPECT_EQ(lastError(), kErrorMissing);
}

TEST(PendingRequests, DataAndTrailerFollowTheFixedBody) {
  const Bytes data(100, 0x5A);
  PendingRequest request;
  request.pending = true;
  request.messageType = kMsgWriteMemory;
  request.setFixedBody(hex("00100000 64000000"));
  // The request stores only a pointer, so the data must live until the frame is built.
  request.data = data.data();
  request.dataLength = 100;
  request.trailerLength = 2;
  // The array has room for four bytes, but trailerLength sends just the first two.
  request.trailer = {0xC1, 0xC2, 0, 0};
  Bytes buffer(kAvRequestBufferSize);
  // 20 header + 8 fixed + 100 data + 2 trailer = 130, already past 64, so no padding is added.
  ASSERT_EQ(buildPendingRequest(request, buffer), 130u);
  EXPECT_EQ(buffer[27], 0x00);
  EXPECT_EQ(buffer[28], 0x5A);
  EXPECT_EQ(buffer[127], 0x5A);
  EXPECT_EQ(buffer[128], 0xC1);
  EXPECT_EQ(buffer[129], 0xC2);
}

class SendAvRequestTest : public LayerTest {};

TEST_F(SendAvRequestTest, OtherMessageTypesAreNotSent) {
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(layer.sendAvRequest(0, kAvLocalAddress, kMsgReadModule));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "something wrong in IHAPI_GETVERSION \n");
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(layer.sendAvRequest(0, kAvLocalAddress, kMsgGetVersion));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].size(), 64u);
}

}  // namespace
}  // namespace corvane::mme::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// A plain HomePlug 1.0 adapter, seen from the program's side of its cable.
#include <algorithm>
#include <set>
#include <string>

#include "sim_hp1/network_fixture.h"

namespace corvane::sim::testing {
namespace {

// Sends request frames into a simulated network of three HomePlug 1.0 adapters and checks who
// answers and with which bytes. send() hands a frame to the local adapter; its own answers and
// those of stations sharing its network key come back in one list, which ofType() narrows by the
// type at byte 15. Key changes stay in the fixture's devices, so later requests within a test see
// them. SetUp builds the network anew before each test.
class PlainNetwork : public Hp1NetworkTest {
 protected:
  void SetUp() override { build(false); }
};

// A multiset counts two replies from one device as two and ignores their order. The source address
// is bytes 6 to 11, so each frame must hold at least 12 bytes.
std::multiset<Mac> sources(const std::vector<Frame>& frames) {
  std::multiset<Mac> out;
  for (const auto& f : frames) out.insert(macFromBytes(f.data() + 6));
  return out;
}

TEST_F(PlainNetwork, OnlyTheDevicesARealNetworkWouldHaveAnswerEachRequest) {
  struct Case {
    const char* what;
    Frame request;
    std::multiset<Mac> answering;
  };
  const Case cases[] = {
      {"statistics to all", statsRequest(kBroadcastMac), {kLocalMac, kRemoteAMac}},
      {"statistics to the local device", statsRequest(kLocalMac), {kLocalMac}},
      {"statistics through it to A", statsRequest(kRemoteAMac), {kRemoteAMac}},
      {"statistics to B, on another network", statsRequest(kRemoteBMac), {}},
      {"parameters request to all", parametersRequest(kBroadcastMac), {kLocalMac, kRemoteAMac}},
      {"parameter read: two copies, local only", parameterRead(kBroadcastMac, 0), {kLocalMac, kLocalMac}},
      {"parameter read addressed to A", parameterRead(kRemoteAMac, 0), {}},
      {"local read", localRead(kBroadcastMac, 0x21), {kLocalMac}},
      {"vendor query: no Turbo here", vendorRequest(kBroadcastMac, 0x10), {}},
  };
  // The cases share one network, which works because the table only asks and sets nothing.
  for (const auto& c : cases) EXPECT_EQ(sources(send(c.request)), c.answering) << c.what;
}

TEST_F(PlainNetwork, StatisticsReplyGivesKindFormAndTheSameKeyStationsWithRates) {
  const auto answers = ofType(send(statsRequest(kBroadcastMac)), 0x1A);
  ASSERT_EQ(answers.size(), 2u);
  struct Case {
    Mac from;
    std::uint8_t kindByte;  // bit 7 set: answered as a remote station
    Mac listed;
    int mbps;
  };
  // 0x83 is kind 3 with bit 7 set. Each station lists the other, not itself.
  const Case cases[] = {{kLocalMac, 0x03, kRemoteAMac, 12}, {kRemoteAMac, 0x83, kLocalMac, 12}};
  for (const auto& c : cases) {
    const auto reply = std::find_if(answers.begin(), answers.end(), [&](const Frame& f) { return sourceOf(f) == c.from; });
    ASSERT_NE(reply, answers.end()) << formatMac(c.from);
    const Frame& f = *reply;
    EXPECT_EQ(macFromBytes(f.data()), kCardMac);
    EXPECT_EQ(f[16], 0xBB);
    EXPECT_EQ(f[17], c.kindByte);
    // The stated 0xBB is 187 bytes counted from byte 17, so the entry ends at 204, which is 24 +
    // 15 * 12: fifteen station entries of 12 bytes, starting at byte 24.
    ASSERT_GE(f.size(), 24u + 15 * 12);
    EXPECT_EQ(f[18], 1) << "one station: B holds another key";
    EXPECT_EQ(macFromBytes(f.data() + 24), c.listed);
    // Little-endian, right after the six address bytes of the entry; a raw 446, for example,
    // converts to 12.01 and is cut to 12.
    EXPECT_EQ(programHp1Mbps(le16At(f, 30)), c.mbps);
    EXPECT_EQ(macFromBytes(f.data() + 36), kZeroMac) << "the remaining entries are empty";
  }
}

TEST_F(PlainNetwork, ParameterReadGivesBothCopiesWithTheKeyWindow) {
  // A change of the running copy only (byte B bit 0) tells the copies apart.
  const auto newKey = security::deriveHomePlug1Key("RunningOnly");
  const LocalParams runningOnly{0x42, 0x01, 0x01};
  send(keySlot(kBroadcastMac, 1, newKey, &runningOnly));

  const auto replies = ofType(send(parameterRead(kBroadcastMac, 0)), 0x19);
  ASSERT_EQ(replies.size(), 2u);
  const auto publicKey = security::deriveHomePlug1Key("HomePlug");
  struct Case {
    std::uint8_t copy;
    security::KeyBlock key;
    std::uint8_t a, b;
  };
  const Case cases[] = {{1, publicKey, 0x02, 0x00}, {2, newKey, 0x42, 0x01}};
  // Paired by position: the copy-1 reply must come first, still with the public key and the old
  // parameter bytes, then copy 2 with the new ones.
  for (std::size_t i = 0; i < 2; ++i) {
    const Frame& f = replies[i];
    const Case& c = cases[i];
    EXPECT_EQ(f[16], 0x33);
    EXPECT_EQ(f[17], c.copy);
    EXPECT_TRUE(std::equal(f.begin() + 18, f.begin() + 24, kLocalMac.begin()));
    EXPECT_TRUE(std::equal(f.begin() + 24, f.begin() + 32, local->deviceKey().begin())) << "slot 0: own key";
    EXPECT_EQ(f[32], 0x01) << "key window starts with the slot";
    EXPECT_TRUE(std::equal(f.begin() + 33, f.begin() + 41, c.key.begin())) << "copy " << int(c.copy);
    EXPECT_EQ(f[41], c.a);
    EXPECT_EQ(f[42], c.b);
    // The image is the reply from byte 18 on, so image offsets are frame offsets less 18: the key
    // window at 32 is image byte 14, and the parameters at 41 and 42 are 23 and 24.
    const auto image = local->parameterImage(c.copy);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), f.begin() + 18));
  }
  EXPECT_EQ(first8(local->networkKey()), first8(newKey)) << "the running copy is the network";
}

TEST_F(PlainNetwork, LocalReadsGiveFirmwareTextAndKeyWindow) {
  const auto key = security::deriveHomePlug1Key("HomePlug");
  const std::string text = local->config().firmwareText;
  struct Case {
    std::uint8_t what;
    std::size_t at;
    std::vector<std::uint8_t> value;
  };
  std::vector<std::uint8_t> textBytes(text.begin(), text.end());
  textBytes.push_back(0);
  std::vector<std::uint8_t> window{0x01};
  window.insert(window.end(), key.begin(), key.begin() + 7);
  // The text starts at byte 18, directly after the echoed selector; the key window starts one byte
  // later and holds the slot number and only seven key bytes.
  const Case cases[] = {{0x20, 18, textBytes}, {0x21, 19, window}};
  for (const auto& c : cases) {
    const auto replies = ofType(send(localRead(kLocalMac, c.what)), 0x13);
    ASSERT_EQ(replies.size(), 1u) << int(c.what);
    const Frame& f = replies[0];
    EXPECT_EQ(f[17], c.what);
    ASSERT_GE(f.size(), c.at + c.value.size());
    EXPECT_TRUE(std::equal(c.value.begin(), c.value.end(), f.begin() + c.at)) << int(c.what);
  }
}

TEST_F(PlainNetwork, LocalKeySetMovesOnlyTheLocalDeviceAndReadsBackAsSent) {
  const auto before = local->parameterImage(1);
  const auto key = security::deriveHomePlug1Key("PrivateNet");
  // Bit 0 of the second byte stays clear as read, so the stored copy changes as well as the
  // running one; 0x02 in the first byte becomes 0x42.
  const LocalParams params{static_cast<std::uint8_t>(before[23] | 0x40), before[24], 1};
  const auto answers = send(keySlot(kBroadcastMac, 1, key, &params));

  EXPECT_EQ(ofType(answers, 0x06).size(), 1u);
  EXPECT_EQ(first8(local->networkKey()), first8(key));
  EXPECT_EQ(first8(remoteA->networkKey()), first8(security::deriveHomePlug1Key("HomePlug")))
      << "a key sent under the network key is not taken by remote stations";
  // The read-back the program compares: its old image with the key and parameters it sent.
  auto expected = before;
  // Image bytes 14 to 25 are the slot, eight key bytes and three parameters; all others must stay
  // as they were.
  expected[14] = 1;
  std::copy_n(key.begin(), 8, expected.begin() + 15);
  expected[23] = params.a;
  expected[24] = params.b;
  expected[25] = params.c;
  const auto replies = ofType(send(parameterRead(kBroadcastMac, 0)), 0x19);
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies[0][17], 1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), replies[0].begin() + 18));
}

// The remote sequence: the remote's device key into slot 0 and sent with,
// the network key to the target, then the local parameters put back.
TEST_F(PlainNetwork, RemoteKeySetNeedsTheRemoteDevicesOwnKey) {
  const auto newKey = security::deriveHomePlug1Key("JoinedNetwork");
  const auto oldKey = first8(security::deriveHomePlug1Key("HomePlug"));
  struct Case {
    const char* password;
    Mac target;
    bool joins;
    bool localMoves;  // add mode sends the key to all, the local device included
  };
  const Case cases[] = {
      {kPasswordA, kRemoteAMac, true, false},
      {"WRONG-PASS-WORD-0000", kRemoteAMac, false, false},
      {kPasswordA, kBroadcastMac, true, true},
  };
  for (const auto& c : cases) {
    SetUp();  // a fresh network for each case
    const auto image = local->parameterImage(1);
    // Bit 0 of the second byte limits the change to the running copy, and the third byte 0 makes
    // slot 0, which now gets the remote's device key, the one sent with.
    const LocalParams toRemote{static_cast<std::uint8_t>(image[23] | 0x40), static_cast<std::uint8_t>(image[24] | 1), 0};
    std::vector<Frame> answers = send(keySlot(kBroadcastMac, 0, security::deriveHomePlug1Key(c.password), &toRemote));
    // No parameters go along, so slot 0 stays the sending slot and the frame goes out under the
    // device key. Sent after localParameters, it would go out under the network key, and remote
    // stations do not take a key sent that way.
    for (auto& f : send(keySlot(c.target, 1, newKey, nullptr))) answers.push_back(std::move(f));
    send(localParameters({toRemote.a, toRemote.b, 1}));

    const auto confirmations = ofType(answers, 0x06);
    const bool confirmedByA = std::any_of(confirmations.begin(), confirmations.end(),
                                          [](const Frame& f) { return sourceOf(f) == kRemoteAMac; });
    EXPECT_EQ(confirmedByA, c.joins) << c.password;
    EXPECT_EQ(first8(remoteA->networkKey()), c.joins ? first8(newKey) : oldKey) << c.password;
    EXPECT_EQ(first8(remoteB->networkKey()), first8(security::deriveHomePlug1Key("SomeOtherNetwork")));
    EXPECT_EQ(first8(local->networkKey()), c.localMoves ? first8(newKey) : oldKey);
    EXPECT_EQ(local->sendingSlot(), 1);
    // Image byte 6 is frame byte 24, the first byte of slot 0.
    EXPECT_EQ(local->parameterImage(1)[6], image[6]) << "the stored slot-0 key was never replaced";
  }
}

// Every shorter prefix of every request must be refused cleanly.
TEST_F(PlainNetwork, TruncatedFramesAreIgnoredWithoutHarm) {
  const auto key = security::deriveHomePlug1Key("x");
  const LocalParams params{0, 1, 0};
  const Frame requests[] = {statsRequest(kBroadcastMac), parameterRead(kBroadcastMac, 0),
                            localRead(kBroadcastMac, 0x20), keySlot(kBroadcastMac, 1, key, &params),
                            keySlot(kRemoteAMac, 1, key, nullptr), localParameters(params)};
  for (const auto& full : requests) {
    // n stops one short of the full size, since the whole frame would be a valid request. At n = 0
    // the vector is empty and its data() may be null, so the length has to be checked before any
    // read.
    for (std::size_t n = 0; n < full.size(); ++n) {
      const Frame prefix(full.begin(), full.begin() + n);
      send(prefix);
      // Handed to A directly as well, since a short frame may not get past the local adapter.
      remoteA->fromPowerline(prefix.data(), prefix.size(), [](Frame, unsigned) {});
    }
  }
  EXPECT_EQ(first8(remoteA->networkKey()), first8(security::deriveHomePlug1Key("HomePlug")));
}

}  // namespace
}  // namespace corvane::sim::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated HomePlug AV adapter seen from the host: what it answers, and
// what its state is after the host's requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "av_bench.h"
#include "pib_rules.h"
#include "platform/byte_reader.h"
#include "sim/av_device.h"
#include "sim/av_images.h"

namespace corvane::test {
namespace {

using sim::AvDevice;

// Drives a simulated adapter with host requests and checks both the frames it answers and the
// state it ends in. Requests go through AvBench, while device() reaches the same simulated object
// directly, so a test can tell a correct answer from a correct effect. The tests cover discovery,
// keys, module reads, and the staged path of an upgrade, in which chunks are written first and
// take effect at a commit or a firmware start. Restarts take clock time, so a test must advance
// the clock before it expects answers again.
const Mac kRemote1{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};
const Mac kRemote2{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};
const Mac kRemote3{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04};
// Not among allMacs(), so a key addressed to it must move nobody.
const Mac kStranger{0x00, 0xB0, 0x52, 0x77, 0x77, 0x77};

// A frame too short to hold byte 20, such as the empty one ask returns when nothing came, reads as
// 0xFF and so counts as a refusal.
std::uint8_t statusOf(const Frame& f) { return f.size() > 20 ? f[20] : 0xFF; }

// The device's own blocks: the complement of the XOR of all words is 0.
bool blockChecksumHolds(const Frame& block) {
  ByteReader r(block);
  std::uint32_t x = 0;
  for (std::size_t i = 0; i < 7992 / 4; ++i) x ^= r.le32();
  // The 1,998 words of a sound block XOR to 0xFFFFFFFF. The reader's state is tested too, so that
  // a block too short to supply them all does not pass.
  return r.ok() && ~x == 0;
}

// GoogleTest builds a new fixture object for each test, so every test starts on a fresh network
// and clock, and changes to keys or firmware do not carry over.
class AvDeviceTest : public ::testing::Test {
 protected:
  std::shared_ptr<AvDevice> device(const Mac& mac) { return bench.network->scenario().avDevice(mac); }
  // Gives an empty string when no device has this address.
  std::string password(const Mac& mac) {
    for (const auto& info : bench.network->scenario().deviceInfo())
      if (info.mac == mac) return info.password;
    return {};
  }
  // The order matters twice: SetKeyCase refers to stations by their index here, and the broadcast
  // test compares this list with sorted sources, so it must stay in ascending address order.
  std::vector<Mac> allMacs() { return {bench.local, kRemote1, kRemote2, kRemote3}; }

  AvBench bench;
  // The key every station holds at the start; tests compare against it to show that a refused
  // request changed nothing.
  const security::KeyBlock publicKey = security::deriveNetworkMembershipKey("HomePlugAV");
};

TEST_F(AvDeviceTest, GetVersionAnswersWithOwnAddressWhereverItWasSent) {
  const Mac addresses[] = {sim::kAvLocalAddress, bench.local};
  for (const Mac& to : addresses) {
    const auto answers = bench.exchange(avRequest(to, bench.card, kGetVersion));
    ASSERT_EQ(answers.size(), 1u) << formatMac(to);
    const Frame& f = answers[0];
    EXPECT_EQ(typeOf(f), 0xA001);
    EXPECT_EQ(sourceOf(f), bench.local);
    EXPECT_EQ(macFromBytes(f.data()), bench.card);
    // Guards the reads below: byte 22 holds the length of the version text, which starts at 23.
    ASSERT_GE(f.size(), 88u);
    EXPECT_EQ(f[20], 0);
    EXPECT_EQ(f[21], 3);  // INT6400
    const std::string text(f.begin() + 23, f.begin() + 23 + f[22]);
    EXPECT_EQ(text, sim::defaultAvFirmwareText(3));
  }
}

TEST_F(AvDeviceTest, BroadcastGetVersionIsAnsweredByEveryStationOfTheNetwork) {
  std::vector<Mac> sources;
  for (const Frame& f : bench.exchange(avRequest(kBroadcastMac, bench.card, kGetVersion))) sources.push_back(sourceOf(f));
  // Answers may arrive in any order, so they are sorted before the comparison. Because the whole
  // list is compared, a station that answers twice fails the test as well.
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, allMacs());

  const Frame remote = bench.ask(avRequest(kRemote3, bench.card, kGetVersion));
  ASSERT_FALSE(remote.empty());
  EXPECT_EQ(sourceOf(remote), kRemote3);
  EXPECT_EQ(remote[21], 1);  // INT6000
}

TEST_F(AvDeviceTest, NetworkInformationListsTheStationsWithTheirRateBytes) {
  const Frame info = bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kNetworkInfo));
  // The station count is at 38, so three 15-byte entries after it need 39 + 45 = 84 bytes.
  ASSERT_GE(info.size(), 39u + 3 * 15);
  EXPECT_EQ(sourceOf(info), bench.local);
  auto stations = stationsOf(info);
  std::sort(stations.begin(), stations.end(), [](const auto& a, const auto& b) { return a.mac < b.mac; });
  // Three of the four stations: the device that was asked does not list itself.
  ASSERT_EQ(stations.size(), 3u);
  EXPECT_EQ(stations[0].mac, kRemote1);
  EXPECT_EQ(stations[0].txRate, 151);  // 200 Mbit/s both ways
  EXPECT_EQ(stations[0].rxRate, 151);
  // Scales the rate byte so that 151 stands for 200 Mbit/s, in integer division: a byte of 100
  // gives 20000 / 151 = 132, and 91 gives 120.
  EXPECT_EQ(stations[1].txRate * 200 / 151, 132);
  EXPECT_EQ(stations[1].rxRate * 200 / 151, 120);  // a link may be slower one way
  EXPECT_EQ(stations[2].txRate * 200 / 151, 80);
}

// Who is asked to take the key, with whose access key, and who should move.
struct SetKeyCase {
  const char* name;
  int target;        // index into allMacs(); -1 broadcast (add mode); -2 an unknown address
  std::uint8_t protection;
  int dakOf;         // whose password makes the access key; -1 a password nobody has
  int moves;         // who ends on the new network; -1 nobody
};

// The rows vary one condition at a time: the first two differ only in whose access key is sent,
// and the fifth repeats the second with a wrong address. The two local rows carry no station's
// access key, so the protection byte alone decides between them.
const SetKeyCase kSetKeyCases[] = {
    {"remote, wrong access key", 1, kProtectWithDak, 2, -1},
    {"remote, right access key", 1, kProtectWithDak, 1, 1},
    {"add mode, first station with that key", -1, kProtectWithDak, 3, 3},
    {"add mode, nobody's key", -1, kProtectWithDak, -1, -1},
    {"remote, right key, wrong address", -2, kProtectWithDak, 1, -1},
    {"local form", 0, kProtectLocal, -1, 0},
    {"local form, unknown protection byte", 0, 0x01, -1, -1},
};

TEST_F(AvDeviceTest, SetKeyMovesOnlyTheStationWhoseAddressAndAccessKeyMatch) {
  for (const SetKeyCase& c : kSetKeyCases) {
    SCOPED_TRACE(c.name);
    AvBench run;  // each case starts on a fresh network
    // Addresses and passwords come from the fixture's bench, while requests go to run. This works
    // because both are built from the same default scenario, so its stations must be the same each
    // time it is made.
    const auto macs = allMacs();
    const Mac target = c.target >= 0 ? macs[c.target] : c.target == -1 ? kBroadcastMac : kStranger;
    auto& scenario = run.network->scenario();
    const security::KeyBlock dak =
        c.dakOf >= 0 ? security::deriveDeviceAccessKey(password(macs[c.dakOf])) : security::KeyBlock{};
    const security::KeyBlock newKey = security::deriveNetworkMembershipKey("Corvane Test Net");

    // Sent to the local device in every case; the station meant to take the key is named in the
    // body.
    const Frame confirm = run.ask(avRequest(run.local, run.card, kSetKey, setKeyBody(newKey, c.protection, target, dak)));
    ASSERT_FALSE(confirm.empty());
    EXPECT_EQ(sourceOf(confirm), run.local);  // the local device confirms, whoever took the key
    // A key relayed under an access key is confirmed once it went out: the
    // local device cannot know whether any station took it.
    EXPECT_EQ(statusOf(confirm) == 0, c.protection == kProtectWithDak || c.moves >= 0);
    // All four stations are checked, not just the target, so a key that also reached a second
    // station would fail here.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(scenario.avDevice(macs[i])->nmk(), i == c.moves ? newKey : publicKey) << i;

    const auto listed = stationsOf(run.ask(avRequest(run.local, run.card, kNetworkInfo)));
    // Seen from the local device: if nobody moved it still lists 3; if it moved itself it is alone
    // and lists 0; if one remote left, 2 remain.
    const std::size_t expected = c.moves < 0 ? 3 : c.moves == 0 ? 0 : 2;
    EXPECT_EQ(listed.size(), expected);
    if (c.moves > 0) {
      for (const auto& s : listed) EXPECT_NE(s.mac, macs[c.moves]);
      // A station on another network is out of reach even when addressed directly.
      EXPECT_TRUE(run.exchange(avRequest(macs[c.moves], run.card, kGetVersion)).empty());
    }
  }
}

TEST_F(AvDeviceTest, LocalKeyIsStoredInTheParameterBlock) {
  const security::KeyBlock newKey = security::deriveNetworkMembershipKey("Corvane Test Net");
  ASSERT_EQ(statusOf(bench.ask(avRequest(bench.local, bench.card, kSetKey,
                                         setKeyBody(newKey, kProtectLocal, bench.local, {})))),
            0);
  const Frame block = bench.readWholeModule(2, 7992);
  ASSERT_EQ(block.size(), 7992u);
  // Storing the key changes bytes the block's checksum covers, so these two checks hold only if
  // the device renewed the checksum along with it.
  EXPECT_EQ(validateParameterBlock(block), 0);
  EXPECT_TRUE(blockChecksumHolds(block));
  EXPECT_TRUE(std::equal(newKey.begin(), newKey.end(), block.begin() + 100));
}

TEST_F(AvDeviceTest, ParameterBlockReadInChunksValidatesAndCarriesTheKeyAndAddress) {
  const Frame first = bench.ask(avRequest(bench.local, bench.card, kReadModule, readModuleBody(2, 1024, 0)));
  ASSERT_GE(first.size(), 36u + 1024);
  // The block states its own length in bytes 4 and 5, low byte first, so one chunk is enough to
  // learn the total: 0x38 and 0x1F make 0x1F38, which is 7992.
  const std::size_t length = first[36 + 4] | (first[36 + 5] << 8);
  EXPECT_EQ(length, 7992u);

  // None of these sizes divides 7992, so each run ends in a partial chunk: 824 bytes after seven
  // of 1024, 992 after seven of 1000, and 28 after 181 of 44.
  for (std::uint16_t chunk : {1024, 1000, 44}) {
    SCOPED_TRACE(chunk);
    const Frame block = bench.readWholeModule(2, length, chunk);
    ASSERT_EQ(block.size(), 7992u);
    EXPECT_EQ(validateParameterBlock(block), 0);
    EXPECT_TRUE(blockChecksumHolds(block));
    EXPECT_TRUE(std::equal(publicKey.begin(), publicKey.end(), block.begin() + 100));
    EXPECT_TRUE(std::equal(bench.local.begin(), bench.local.end(), block.begin() + 12));
    // Compares with the device's own copy, so a byte lost or shifted between chunks shows up even
    // where no field is checked.
    EXPECT_EQ(block, device(bench.local)->parameterBlock());
  }
}

TEST_F(AvDeviceTest, ReadModuleRefusesWhatNoChunkCanBe) {
  struct Case {
    const char* name;
    std::uint8_t module;
    std::uint16_t length;
    std::uint32_t offset;
  } cases[] = {{"no bytes", 2, 0, 0}, {"over 1,024 bytes", 2, 1025, 0}, {"no such module", 3, 64, 0},
               {"past the end", 2, 64, 7992}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent with ask rather than readWholeModule, which hides a refusal behind an empty result;
    // here the refusing frame itself is examined.
    const Frame f = bench.ask(avRequest(bench.local, bench.card, kReadModule, readModuleBody(c.module, c.length, c.offset)));
    ASSERT_GE(f.size(), 39u);
    EXPECT_NE(statusOf(f), 0);
    EXPECT_EQ(f[26] | (f[27] << 8), 0);  // no data
  }
  // The last chunk is what is left.
  const Frame last = bench.ask(avRequest(bench.local, bench.card, kReadModule, readModuleBody(2, 1024, 7168)));
  EXPECT_EQ(statusOf(last), 0);
  // Offset 7168 is seven full chunks in, which leaves 7992 - 7168 = 824 bytes. Asking for 1024
  // there is answered with fewer bytes, while asking at 7992, where nothing is left, is refused.
  EXPECT_EQ(last[26] | (last[27] << 8), 824);
}

// A new firmware image and parameter block that the device should accept.
struct Upgrade {
  Frame firmware = sim::makeFirmwareImage("INT6400-MAC-5-0-5012-00-4200-20240101-CORVANE", 6000);
  // Differs from the fixture's publicKey, so a device's key tells whether it runs on the old block
  // or the new one.
  security::KeyBlock key = security::deriveNetworkMembershipKey("Upgraded Net");
  // Empty until a test fills it, because the block must carry the address of the device it is
  // written to.
  Frame block;
};

TEST_F(AvDeviceTest, RefusedWritesLeaveTheStoredModulesUntouched) {
  Upgrade up;
  up.block = sim::makeParameterBlock(bench.local, up.key);
  auto local = device(bench.local);
  // Copies, taken before any write, so they still hold the old contents when the modules are
  // compared below.
  const Frame firmwareBefore = local->module(1);
  const Frame blockBefore = local->module(2);

  struct Case {
    const char* name;
    std::uint8_t module;
    std::uint32_t offset;
    std::size_t length;
    std::uint32_t checksumXor;
  } cases[] = {{"bad chunk checksum", 2, 2048, 1024, 0x1}, {"gap in the offsets", 2, 4096, 1024, 0},
               {"chunk over 1,024 bytes", 2, 2048, 1025, 0}, {"no such module", 5, 2048, 1024, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two good chunks, then the faulty one.
    for (std::uint32_t at : {0u, 1024u})
      ASSERT_EQ(statusOf(bench.ask(avRequest(bench.local, bench.card, kWriteModule,
                                             writeModuleBody(2, at, &up.block[at], 1024)))),
                0);
    // After chunks at 0 and 1024 the next offset in sequence is 2048. Only the gap row departs
    // from it, with 4096, so each of the others is refused for its own fault. The next row starts
    // again at offset 0, which the device must accept after a failed series.
    const Frame f = bench.ask(avRequest(bench.local, bench.card, kWriteModule,
                                        writeModuleBody(c.module, c.offset, &up.block[c.offset], c.length, c.checksumXor)));
    EXPECT_NE(statusOf(f), 0);
    EXPECT_EQ(f[21], c.module);
    // The host gives up and commits what it has: refused, nothing stored.
    EXPECT_NE(statusOf(bench.ask(avRequest(bench.local, bench.card, kCommit, {0x12}))), 0);
    EXPECT_EQ(local->module(1), firmwareBefore);
    EXPECT_EQ(local->module(2), blockBefore);
    EXPECT_EQ(local->nmk(), publicKey);
    EXPECT_EQ(local->rebootCount(), 0);
  }
}

TEST_F(AvDeviceTest, CommitRefusesUnsoundModules) {
  Upgrade up;
  up.block = sim::makeParameterBlock(bench.local, up.key);
  Frame brokenChain = up.firmware;
  // The broken copies are each paired with a sound module, so a refusal must come from the broken
  // one.
  brokenChain[44 + 10] ^= 0xFF;  // inside the first image: its checksum fails
  Frame brokenBlock = up.block;
  brokenBlock[200] ^= 0x01;       // the block's checksum no longer holds
  struct Case {
    const char* name;
    const Frame* firmware;
    const Frame* block;
    std::uint8_t flags;
  } cases[] = {{"image fails its checksum", &brokenChain, &up.block, 0x13},
               {"block fails its checksum", &up.firmware, &brokenBlock, 0x13},
               {"flags name an image that was not written", nullptr, &up.block, 0x13},
               {"nothing written", nullptr, nullptr, 0x12}};
  auto local = device(bench.local);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer means the module is not written at all. The last two rows also rely on a
    // refused commit dropping what was staged: if the sound firmware from the second row survived,
    // the third row would have its image.
    if (c.firmware) {
      // Writing succeeds even for the broken image: each chunk carries a correct checksum of its
      // own, and the module as a whole is judged at the commit.
      ASSERT_EQ(bench.writeWholeModule(1, *c.firmware), 0);
    }
    if (c.block) {
      ASSERT_EQ(bench.writeWholeModule(2, *c.block), 0);
    }
    EXPECT_NE(statusOf(bench.ask(avRequest(bench.local, bench.card, kCommit, {c.flags}))), 0);
    EXPECT_EQ(local->rebootCount(), 0);
    EXPECT_EQ(local->nmk(), publicKey);
    EXPECT_EQ(local->firmwareText(), sim::defaultAvFirmwareText(3));
  }
}

TEST_F(AvDeviceTest, CommitStoresTheModulesAndTheDeviceComesBackWithTheNewFirmware) {
  Upgrade up;
  up.block = sim::makeParameterBlock(bench.local, up.key);
  ASSERT_EQ(bench.writeWholeModule(1, up.firmware), 0);
  ASSERT_EQ(bench.writeWholeModule(2, up.block), 0);
  auto local = device(bench.local);
  EXPECT_NE(local->module(1), up.firmware);  // staged, not stored yet

  // 0x13 is sent where both modules are written and 0x12 where the firmware is not part of the
  // commit; they differ in bit 0.
  const Frame confirm = bench.ask(avRequest(bench.local, bench.card, kCommit, {0x13}));
  ASSERT_FALSE(confirm.empty());
  EXPECT_EQ(statusOf(confirm), 0);
  // The restart has already been counted when the confirmation is read, so the device confirms
  // first and is silent afterwards.
  EXPECT_EQ(local->rebootCount(), 1);
  EXPECT_TRUE(bench.exchange(avRequest(sim::kAvLocalAddress, bench.card, kGetVersion)).empty());  // restarting

  // Moves the clock past the restart; without this the version request below would get no answer,
  // like the one above.
  bench.clock.advance(5000);
  const Frame version = bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kGetVersion));
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(std::string(version.begin() + 23, version.begin() + 23 + version[22]),
            "INT6400-MAC-5-0-5012-00-4200-20240101-CORVANE");
  EXPECT_EQ(local->module(1), up.firmware);
  EXPECT_EQ(local->module(2), up.block);
  EXPECT_EQ(local->nmk(), up.key);  // the new block's network
  // The new block moved the local device to another network, where it is alone, while the remotes
  // kept the old key.
  EXPECT_TRUE(stationsOf(bench.ask(avRequest(bench.local, bench.card, kNetworkInfo))).empty());
}

TEST_F(AvDeviceTest, StartFirmwareRunsTheImageWrittenToMemoryWithoutStoringIt) {
  Upgrade up;
  up.block = sim::makeParameterBlock(bench.local, up.key);
  const auto chain = sim::readImageChain(up.firmware);
  ASSERT_TRUE(chain);
  const sim::ImageHeader& last = chain->back();
  // Points past the header to the image's own bytes, since memory takes the image alone while the
  // chain in up.firmware keeps a header before it.
  const std::uint8_t* image = &up.firmware[last.offset + sim::kImageHeaderLength];
  // A failed ASSERT leaves just this lambda, not the test, so the lines after the call still run.
  auto writeMemory = [&](std::uint32_t address, const std::uint8_t* data, std::size_t length) {
    for (std::size_t at = 0; at < length; at += 1024) {
      const std::size_t n = std::min<std::size_t>(1024, length - at);
      const Frame f = bench.ask(avRequest(bench.local, bench.card, kWriteMemory,
                                          writeMemoryBody(address + static_cast<std::uint32_t>(at), data + at, n)));
      ASSERT_EQ(statusOf(f), 0) << at;
    }
  };
  writeMemory(last.loadAddress, image, last.imageLength);
  // The block goes to memory as well. The key checked at the end can have come from nowhere else,
  // as no parameter module is written in this test.
  writeMemory(0x01F00000, up.block.data(), up.block.size());
  auto local = device(bench.local);
  const Frame flashBefore = local->module(1);

  // Values that do not describe the written image are refused.
  EXPECT_NE(statusOf(bench.ask(avRequest(bench.local, bench.card, kStartFirmware,
                                         startBody(last.loadAddress, last.imageLength, last.imageChecksum ^ 1,
                                                   last.entryPoint)))),
            0);
  // The refused start must not restart the device or disturb its memory, because the second
  // request starts the same image without writing it again.
  EXPECT_EQ(local->rebootCount(), 0);

  EXPECT_EQ(statusOf(bench.ask(avRequest(bench.local, bench.card, kStartFirmware,
                                         startBody(last.loadAddress, last.imageLength, last.imageChecksum,
                                                   last.entryPoint)))),
            0);
  bench.clock.advance(5000);
  EXPECT_EQ(local->firmwareText(), "INT6400-MAC-5-0-5012-00-4200-20240101-CORVANE");
  EXPECT_EQ(local->nmk(), up.key);
  // The new firmware runs from memory while the stored module is unchanged, which is what
  // separates this path from a commit.
  EXPECT_EQ(local->module(1), flashBefore);
}

TEST_F(AvDeviceTest, ReadConfigurationBlockReportsTheConfiguredStatus) {
  // Uses the default empty body, so the 20-byte header is followed by 44 zeros.
  const Frame f = bench.ask(avRequest(bench.local, bench.card, kReadConfigBlock));
  ASSERT_GE(f.size(), 22u);
  EXPECT_EQ(sourceOf(f), bench.local);
  EXPECT_EQ(f[20], 0);   // commit after an upgrade
  EXPECT_EQ(f[21], 32);  // the block's length
}

}  // namespace
}  // namespace corvane::test

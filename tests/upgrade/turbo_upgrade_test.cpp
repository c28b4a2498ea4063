// SPDX-License-Identifier: GPL-3.0-or-later
// The Turbo upgrade against a simulated Turbo adapter and its loader.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "upgrade/turbo_upgrade.h"
#include "upgrade/upgrade_texts.h"
#include "upgrade_bench.h"

namespace corvane::upgrade {
namespace {

using test::TurboBench;
using Bytes = std::vector<std::uint8_t>;

// Runs the Turbo upgrade against a simulated adapter and checks it from three sides: the messages
// shown, the frames sent and what the adapter's flash holds afterwards. The fixture writes image
// and configuration files, starts an upgrade on them and picks loader requests out of the sent
// frames by their code. A filter on the bench can change or drop the adapter's responses, which is
// how the failures are produced. A result of 0 means the upgrade failed, any other value that it
// succeeded.
std::uint32_t be32At(const Bytes& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
}
std::uint16_t be16At(const Bytes& f, std::size_t at) { return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]); }

// The term i * 7 repeats every 256 bytes, so alone it would make all 1024-byte blocks alike.
// Adding i >> 8 sets them apart: with seed 3, byte 0 is 3 and byte 1024 is 7, so a block stored at
// the wrong offset shows up.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// The size test also makes f[17], the request code, readable for callers that check this first.
bool isLoader(const Bytes& f) { return f.size() > 17 && f[12] == 0x88 && f[13] == 0x7B && f[15] == 0x10; }

class TurboUpgradeTest : public ::testing::Test {
 protected:
  explicit TurboUpgradeTest(bool loaderAtFixedAddress = false) : bench(loaderAtFixedAddress) {}

  // A configSize of 0 writes no configuration and leaves an earlier dev.cfg and the config member
  // as they were. An imageSize of 0 still writes an empty mac.img.
  void files(std::size_t imageSize, std::size_t configSize) {
    image = pattern(imageSize, 3);
    test::writeBytes(bench.folder.file("mac.img"), image);
    if (configSize == 0) return;
    config = pattern(configSize, 11);
    test::writeBytes(bench.folder.file("dev.cfg"), config);
  }
  // An empty configuration path means an upgrade of the image alone.
  int run(bool withConfig) {
    TurboUpgrade upgrade(bench.services(), bench.local);
    return upgrade.upgradeTurboLocalDevice(bench.folder.file("mac.img"),
                                           withConfig ? bench.folder.file("dev.cfg") : std::string());
  }
  // Loader requests of one code, in order.
  std::vector<Bytes> requests(std::uint8_t code) const {
    std::vector<Bytes> out;
    for (auto& f : bench.sent())
      if (isLoader(f) && f[17] == code) out.push_back(f);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : bench.ui.messages()) out.push_back(m.text);
    return out;
  }
  // Gives the bytes expected in flash for one part of the configuration. The configuration is cut
  // or filled with zeros to 1024 bytes first, so from + length must not exceed 1024.
  Bytes section(std::size_t from, std::size_t length) const {
    Bytes used(1024, 0);
    std::copy_n(config.begin(), std::min<std::size_t>(config.size(), 1024), used.begin());
    return Bytes(used.begin() + static_cast<long>(from), used.begin() + static_cast<long>(from + length));
  }

  // The adapter runs its firmware again: out of its loader, and a
  // parameters request to its own address is answered.
  void expectAnsweringInFirmware() {
    EXPECT_FALSE(bench.device().inLoader());
    // The fault under test must not touch the answer awaited here.
    bench.filter = nullptr;
    link::Link& link = bench.layer().link();
    // Empties the queue first, so that a frame left from the upgrade cannot pass for the answer.
    while (link.receiveAnyCard(buffer, length)) {
    }
    bench.layer().sendParametersRequest(0, test::kCardMac, test::kTurboDeviceMac);
    bool answered = false;
    // Waits at most 100 ms of the bench's clock, reading all queued frames after each step.
    for (int poll = 0; poll < 100 && !answered; ++poll) {
      bench.clock.sleepMs(1);
      while (!answered && link.receiveAnyCard(buffer, length))
        answered = length > 15 && macFromBytes(buffer.data() + 6) == test::kTurboDeviceMac && buffer[15] == 0x08;
    }
    EXPECT_TRUE(answered) << "the adapter no longer answers";
  }

  TurboBench bench;
  Bytes image, config;
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
};

TEST_F(TurboUpgradeTest, ImageGoesInBlocksAtTheirOffsetsAndTheDeviceHoldsEverything) {
  files(2500, 960);
  EXPECT_NE(run(true), 0);

  EXPECT_EQ(texts(), std::vector<std::string>{kTextTurboSuccess});
  EXPECT_EQ(bench.ui.messages()[0].caption, "Success");
  // Configuration sections travel in the same kind of request, so the image blocks are picked by
  // the module number at offset 20.
  std::vector<Bytes> blocks;
  for (auto& b : requests(kLoaderWriteBlock))
    if (be32At(b, 20) == kModuleImage) blocks.push_back(b);
  ASSERT_EQ(blocks.size(), 3u);
  // The 2500 bytes split into 1024 + 1024 + 452.
  const std::size_t lengths[] = {1024, 1024, 452};
  for (std::size_t i = 0; i < 3; ++i) {
    // A frame is 30 bytes of headers plus 1024 of data, also for the short last block, whose rest
    // is zeros.
    ASSERT_EQ(blocks[i].size(), 1054u);
    EXPECT_EQ(be32At(blocks[i], 24), i * 1024);
    EXPECT_EQ(be16At(blocks[i], 28), lengths[i]);
    // This length counts the data and the 10 bytes before it: module (4), offset (4) and block
    // length (2). The last block gives 462.
    EXPECT_EQ(be16At(blocks[i], 18), lengths[i] + 10);
    EXPECT_TRUE(std::equal(blocks[i].begin() + 30, blocks[i].begin() + 30 + static_cast<long>(lengths[i]),
                           image.begin() + static_cast<long>(i * 1024)));
  }
  EXPECT_TRUE(std::all_of(blocks[2].begin() + 30 + 452, blocks[2].end(), [](std::uint8_t b) { return b == 0; }));
  ASSERT_EQ(requests(kLoaderCommit).size(), 1u);
  // The mask names what is committed: 0x100 for the image, 0x30 for the identity and parameters
  // sections together, 0x80 for the options.
  EXPECT_EQ(be32At(requests(kLoaderCommit)[0], 20), 0x1B0u);
  EXPECT_EQ(requests(kLoaderHardwareReset).size(), 1u);

  EXPECT_EQ(bench.device().flash(kModuleImage), image);
  EXPECT_EQ(bench.device().flash(kModuleIdentity), section(0, 128));
  EXPECT_EQ(bench.device().flash(kModuleParameters), section(128, 256));
  // The options end at 448 + 512 = 960, exactly the size of this configuration file.
  EXPECT_EQ(bench.device().flash(kModuleOptions), section(448, 512));
  EXPECT_FALSE(bench.device().inLoader());
  const auto progress = bench.progress();
  EXPECT_EQ(progress.back().first, progress.back().second);
}

TEST_F(TurboUpgradeTest, ConfigurationSizeDecidesTheSectionsCommitted) {
  struct Case {
    std::size_t configSize;
    std::uint32_t mask;
  };
  // With 448 bytes the options section is left out, and so it is with 1500 bytes. Without a
  // configuration only the image bit remains.
  for (const Case c : {Case{960, 0x1B0}, Case{448, 0x130}, Case{1500, 0x130}, Case{0, 0x100}}) {
    // A new bench for each case keeps the commit request of one case out of the next.
    TurboBench fresh;
    test::writeBytes(fresh.folder.file("mac.img"), pattern(1500, 1));
    test::writeBytes(fresh.folder.file("dev.cfg"), pattern(c.configSize, 2));
    TurboUpgrade upgrade(fresh.services(), fresh.local);
    EXPECT_NE(upgrade.upgradeTurboLocalDevice(fresh.folder.file("mac.img"),
                                              c.configSize ? fresh.folder.file("dev.cfg") : ""),
              0)
        << c.configSize;
    // Stays 0 if no commit was sent, which matches none of the masks.
    std::uint32_t committed = 0;
    for (auto& f : fresh.sent())
      if (isLoader(f) && f[17] == kLoaderCommit) committed = be32At(f, 20);
    EXPECT_EQ(committed, c.mask) << c.configSize;
  }
}

class TurboLoaderAddress : public TurboUpgradeTest {
 protected:
  TurboLoaderAddress() : TurboUpgradeTest(true) {}
};

TEST_F(TurboLoaderAddress, DeviceThatStopsAnsweringIsFollowedToTheLoaderAddressOnce) {
  files(2500, 448);
  EXPECT_NE(run(true), 0);
  EXPECT_EQ(texts(), std::vector<std::string>{kTextTurboSuccess});
  const auto blocks = requests(kLoaderWriteBlock);
  // Three image blocks, one repeat of the first block, and two configuration sections, since 448
  // bytes carry no options.
  ASSERT_EQ(blocks.size(), 3u + 1u + 2u);
  EXPECT_EQ(macFromBytes(blocks[0].data()), test::kTurboDeviceMac);
  // The repeat differs from the first block only in its destination, the first six bytes of the
  // frame.
  EXPECT_EQ(blocks[1], [&] {
    Bytes again = blocks[0];
    std::copy(kLoaderAddress.begin(), kLoaderAddress.end(), again.begin());
    return again;
  }());
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(macFromBytes(blocks[i].data()), kLoaderAddress) << i;
  EXPECT_EQ(macFromBytes(requests(kLoaderHardwareReset)[0].data()), kLoaderAddress);
  // The upgrade also changes the address in the caller's device record, not just in its own
  // frames.
  EXPECT_EQ(bench.local.deviceMac(), kLoaderAddress);
  EXPECT_EQ(bench.device().flash(kModuleImage), image);
}

// How an upgrade fails: the messages in order and what was sent.
struct TurboFault {
  const char* name;
  std::function<bool(Bytes& response)> filter;  // on every loader response; false drops it
  std::vector<std::string> messages;
  std::size_t blocksSent;
  std::size_t resetsSent;  // to the device's address, and to the loader's when it was followed there
};

class TurboFaults : public TurboUpgradeTest, public ::testing::WithParamInterface<TurboFault> {};

TEST_P(TurboFaults, ReportEachStepAndTheSummary) {
  const TurboFault c = GetParam();
  files(2500, 0);
  // Other frames pass untouched, so the fault functions see loader responses only and may read the
  // code at offset 17.
  bench.filter = [&](Bytes& f) { return !isLoader(f) || c.filter(f); };
  EXPECT_EQ(run(false), 0);
  EXPECT_EQ(texts(), c.messages);
  for (const auto& m : bench.ui.messages()) EXPECT_EQ(m.caption, "Error");
  EXPECT_EQ(requests(kLoaderWriteBlock).size(), c.blocksSent);
  EXPECT_EQ(requests(kLoaderHardwareReset).size(), c.resetsSent);
  // Comes last because it removes the filter and sends a frame of its own.
  expectAnsweringInFirmware();
}

bool silent(Bytes&) { return false; }
// Byte 20 of a response is its status. Returning true still delivers the changed response.
bool blocksRefused(Bytes& f) {
  if (f[17] == kLoaderWriteBlock) f[20] = 1;
  return true;
}
// Flips one bit of the returned checksum while the status stays good, so the comparison fails and
// not the exchange.
bool imageChecksumWrong(Bytes& f) {
  if (f[17] == kLoaderChecksum) f[32] ^= 0x01;
  return true;
}
bool checksumRefused(Bytes& f) {
  if (f[17] == kLoaderChecksum) f[20] = 1;
  return true;
}
// Blocks and checksums are still answered, so the upgrade gets as far as the commit.
bool commitSilent(Bytes& f) { return f[17] != kLoaderCommit; }

// Two blocks sent means the first block went to the device and once more to the loader address,
// and the reset then goes to both. Three blocks means the whole image of 2500 bytes was delivered,
// so one reset to the device is enough.
INSTANTIATE_TEST_SUITE_P(
    Faults, TurboFaults,
    ::testing::Values(
        TurboFault{"SilentDevice", silent, {kTextNoResponse, kTextImageSendingFailed, kTextBackToFirmware}, 2, 2},
        // A refused block counts as no answer: it goes to the loader address, which nobody answers here.
        TurboFault{"StatusOneIsNoAnswer",
                   blocksRefused,
                   {kTextNoResponse, kTextImageSendingFailed, kTextBackToFirmware},
                   2,
                   2},
        TurboFault{"CommitUnanswered", commitSilent, {kTextNoResponse, kTextCommitFailed, kTextBackToFirmware}, 3, 1},
        TurboFault{"ImageChecksumDiffers", imageChecksumWrong, {kTextImageVerifyFailed, kTextBackToFirmware}, 3, 1},
        TurboFault{"ChecksumRefused",
                   checksumRefused,
                   {kTextNoResponse, kTextImageVerifyFailed, kTextBackToFirmware},
                   3,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TurboUpgradeTest, NoImagePathSendsNothing) {
  TurboUpgrade upgrade(bench.services(), bench.local);
  EXPECT_EQ(upgrade.upgradeTurboLocalDevice("", ""), 0);
  EXPECT_EQ(texts(), std::vector<std::string>{"No Image File is selected"});
  EXPECT_TRUE(bench.sent().empty());
}

// Every file is read and checked before the adapter is restarted into its loader.
TEST_F(TurboUpgradeTest, FileProblemsStopTheUpgradeBeforeTheRestart) {
  struct Case {
    const char* what;
    std::size_t imageSize, configSize;
    // An empty name leads to the bench folder itself, which exists but cannot be read as an image.
    const char* imageFile;
    bool withConfig;
    const char* problem;
  };
  const Case cases[] = {
      {"no configuration file", 100, 0, "mac.img", true, kTextCannotOpenConfig},
      {"no image file", 0, 0, "none.img", false, kTextCannotOpenImage},
      {"a folder for an image", 0, 0, "", false, kTextCannotOpenImage},
      {"an empty image", 0, 0, "mac.img", false, kTextEmptyImage},
      {"an empty image and a configuration", 0, 960, "mac.img", true, kTextEmptyImage},
  };
  for (const Case& c : cases) {
    bench.ui.clear();
    // The bench is shared by all cases, and the check at the end of each one sends a frame that
    // would otherwise count against the next.
    bench.wire().clearSentFrames(test::kInterface);
    // files() does not remove an old configuration, and the first case needs it to be absent.
    std::filesystem::remove(bench.folder.file("dev.cfg"));
    files(c.imageSize, c.configSize);
    TurboUpgrade upgrade(bench.services(), bench.local);
    EXPECT_EQ(upgrade.upgradeTurboLocalDevice(bench.folder.file(c.imageFile),
                                              c.withConfig ? bench.folder.file("dev.cfg") : std::string()),
              0)
        << c.what;
    EXPECT_EQ(texts(), (std::vector<std::string>{c.problem, kTextImageSendingFailed})) << c.what;
    EXPECT_TRUE(bench.sent().empty()) << c.what;
    expectAnsweringInFirmware();
  }
}

TEST_F(TurboUpgradeTest, LargeImagesAreVerifiedToo) {
  // More than 65,535 bytes, so the length no longer fits 16 bits. The checksum request carries it
  // as 32 bits at offset 24.
  files(70'000, 0);
  EXPECT_NE(run(false), 0);
  const auto checks = requests(kLoaderChecksum);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(be32At(checks[0], 20), kModuleImage);
  EXPECT_EQ(be32At(checks[0], 24), 70'000u);
  EXPECT_EQ(bench.device().flash(kModuleImage), image);
}

TEST_F(TurboUpgradeTest, ChecksumReplyWithCodeFourCountsLikeTheChecksumCode) {
  files(2500, 960);
  // Only the code of the response changes; its status and checksum stay as the adapter sent them.
  bench.filter = [](Bytes& f) {
    if (isLoader(f) && f[17] == kLoaderChecksum) f[17] = kLoaderChecksumReply;
    return true;
  };
  EXPECT_NE(run(true), 0);
  EXPECT_EQ(texts(), std::vector<std::string>{kTextTurboSuccess});
  // One check for the image and one for each of the three sections that a 960-byte configuration
  // fills.
  EXPECT_EQ(requests(kLoaderChecksum).size(), 4u);
}

TEST(LoaderChecksum, CompletesTheLastWordWithZeros) {
  const Bytes data{0x01, 0x02, 0x03, 0x04, 0x05};
  // Words are read low byte first, so the fifth byte becomes 0x00000005. The XOR is 0x04030204 and
  // its complement 0xFBFCFDFB.
  EXPECT_EQ(loaderChecksumOf(data), ~(0x04030201u ^ 0x00000005u));
  // With no words the XOR stays 0, and its complement has all bits set.
  EXPECT_EQ(loaderChecksumOf({}), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace corvane::upgrade

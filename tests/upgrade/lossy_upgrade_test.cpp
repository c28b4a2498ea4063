// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug AV upgrade while the cable between the card and the local
// device loses and repeats the device's answers: whatever the program says,
// the device ends either with the new firmware and the stamped block, or
// with what it held before; the backup of its old block is that block or
// there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "discovery/parameter_block.h"
#include "mme/frame_layout.h"
#include "upgrade/av_upgrade.h"
#include "upgrade/upgrade_texts.h"
#include "upgrade_bench.h"

namespace corvane::upgrade {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Mac kBlockMac{0x00, 0xB0, 0x52, 0x11, 0x22, 0x33};
constexpr char kNewText[] = "INT6400-MAC-5-2-5203-00-4011-20240501-FINAL-B";

// A local device that answers over `medium`, whose faults reach its own
// answers on the cable too. One medium serves several benches in turn, its
// draws going on from one upgrade to the next.
class LossyAvBench : public test::Bench {
 public:
  LossyAvBench(sim::Medium& medium, int configStatus)
      : Bench([&medium, configStatus](Clock& clock) {
          sim::AvDeviceConfig config;
          config.mac = test::kAvDeviceMac;
          config.chipId = 3;
          config.configBlockStatus = configStatus;
          auto device = sim::makeAvDevice(config, clock);
          medium.add(device);
          return device;
        }),
        medium_(medium) {}
  ~LossyAvBench() { medium_.remove(test::kAvDeviceMac); }
  sim::AvDevice& device() { return static_cast<sim::AvDevice&>(simulated()); }

 private:
  sim::Medium& medium_;
};

struct LossCase {
  const char* name;
  double loss;
  double duplication;
  int configStatus;  // 0: modules and a commit; 2: memory and a start
  int runs;          // upgrades in a row, each on a fresh device
  bool carried;      // the retries outlast the loss: at most one upgrade of the runs aborts
};

class LossyUpgrade : public ::testing::TestWithParam<LossCase> {};

TEST_P(LossyUpgrade, EndsWithTheNewFirmwareOrTheOldAndABackupThatIsTheOldBlockOrNone) {
  const LossCase c = GetParam();
  const Bytes nvm = test::firmwareOfSize(kNewText, 300'000);
  const Bytes pib = sim::makeParameterBlock(kBlockMac, security::KeyBlock{1, 2, 3});
  Bytes stamped = pib;
  std::copy(test::kAvDeviceMac.begin(), test::kAvDeviceMac.end(), stamped.begin() + discovery::kPibMacOffset);
  sim::stampParameterBlockChecksum(stamped);

  sim::Medium medium(1);
  medium.setFaults(sim::MediumFaults{c.loss, c.duplication, 0, true});
  int succeeded = 0;
  for (int run = 0; run < c.runs; ++run) {
    SCOPED_TRACE("upgrade " + std::to_string(run + 1));
    LossyAvBench bench(medium, c.configStatus);
    const Bytes oldFlash = bench.device().module(1);
    const Bytes oldBlock = bench.device().parameterBlock();
    const std::string oldText = bench.device().firmwareText();
    test::writeBytes(bench.folder.file("new.nvm"), nvm);
    test::writeBytes(bench.folder.file("new.pib"), pib);
    bench.ui.queueAnswer(MessageAnswer::Yes);  // should the backup fail: go on without it

    const AvUpgradeResult result =
        upgradeAvLocalDevice(bench.services(), {0, test::kAvDeviceMac, "INT6400"},
                             {bench.folder.file("new.nvm"), bench.folder.file("new.pib"), c.configStatus == 0});

    std::vector<std::string> texts;
    for (const auto& m : bench.ui.messages()) texts.push_back(m.text);
    std::erase(texts, std::string(kTextNoBackup));
    bench.clock.sleepMs(10'000);  // past the restart
    if (result.outcome == UpgradeOutcome::Succeeded) {
      ++succeeded;
      EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
      EXPECT_EQ(bench.device().firmwareText(), kNewText);
      EXPECT_EQ(bench.device().parameterBlock(), stamped);
      if (c.configStatus == 0) {
        EXPECT_EQ(bench.device().module(1), nvm);
      } else {
        EXPECT_EQ(bench.device().module(1), oldFlash) << "a start runs the image from memory only";
      }
    } else {
      EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
      EXPECT_EQ(texts, std::vector<std::string>{kTextUpgradeAborted});
      EXPECT_EQ(bench.device().firmwareText(), oldText) << "reported as aborted, yet the new firmware runs";
      EXPECT_EQ(bench.device().parameterBlock(), oldBlock);
      EXPECT_EQ(bench.device().module(1), oldFlash);
    }
    // The backup, when there is one, is the block the device held before, and it validates.
    std::vector<std::string> backups;
    for (const std::string& name : bench.folder.names())
      if (name.ends_with(".PIB")) backups.push_back(name);
    if (result.backupPath.empty()) {
      EXPECT_TRUE(backups.empty()) << ::testing::PrintToString(backups);
    } else {
      EXPECT_EQ(backups.size(), 1u);
      Bytes backup = test::readBytes(result.backupPath);
      EXPECT_TRUE(discovery::parameterBlockSound(backup)) << backup.size() << " bytes";
      EXPECT_EQ(backup, oldBlock);
    }
  }
  RecordProperty("succeeded", succeeded);
  if (c.carried) EXPECT_GE(succeeded, c.runs - 1) << "the retries should carry the upgrade through";
}

INSTANTIATE_TEST_SUITE_P(Faults, LossyUpgrade,
                         ::testing::Values(LossCase{"Repeated", 0.0, 0.2, 0, 2, true},
                                           LossCase{"LostAndRepeated", 0.1, 0.2, 0, 4, true},
                                           LossCase{"MostlyLost", 0.45, 0.2, 0, 3, false},
                                           LossCase{"RepeatedInMemory", 0.0, 0.2, 2, 2, true},
                                           LossCase{"LostAndRepeatedInMemory", 0.1, 0.2, 2, 4, true},
                                           LossCase{"MostlyLostInMemory", 0.45, 0.2, 2, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device carries out the commit (or the start) and restarts at once,
// but its confirmation is lost, the first time or every time: asked again,
// the restarted device has nothing staged any more and refuses, or stays
// silent. What the device holds decides the outcome, not that refusal.
struct LostFinish {
  const char* name;
  int configStatus;
  std::uint16_t request;
  bool everyTime;
};

class LostFinishConfirmation : public ::testing::TestWithParam<LostFinish> {};

TEST_P(LostFinishConfirmation, TheUpgradeIsJudgedByWhatTheDeviceHolds) {
  const LostFinish c = GetParam();
  test::AvBench bench(3, c.configStatus);
  const Bytes nvm = test::firmwareOfSize(kNewText, 300'000);
  Bytes stamped = sim::makeParameterBlock(kBlockMac, security::KeyBlock{1, 2, 3});
  test::writeBytes(bench.folder.file("new.nvm"), nvm);
  test::writeBytes(bench.folder.file("new.pib"), stamped);
  std::copy(test::kAvDeviceMac.begin(), test::kAvDeviceMac.end(), stamped.begin() + discovery::kPibMacOffset);
  sim::stampParameterBlockChecksum(stamped);
  int lost = 0;
  bench.filter = [&](Bytes& frame) {
    if (test::avType(frame) != (c.request | mme::kConfirmBit)) return true;
    return !(c.everyTime || lost++ == 0);
  };

  const AvUpgradeResult result =
      upgradeAvLocalDevice(bench.services(), bench.target("INT6400"),
                           {bench.folder.file("new.nvm"), bench.folder.file("new.pib"), c.configStatus == 0});

  bench.clock.sleepMs(10'000);
  ASSERT_EQ(bench.device().firmwareText(), kNewText) << "the device did restart with the new firmware";
  ASSERT_EQ(bench.device().parameterBlock(), stamped);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Succeeded);
  EXPECT_TRUE(bench.ui.messages().empty()) << bench.ui.messages().front().text;
  // The finishing request was asked again while its retries lasted.
  const std::size_t finishes = bench.sent(c.request).size();
  if (c.everyTime) EXPECT_EQ(finishes, 1 + mme::kStepRetries);
  else EXPECT_GE(finishes, 2u);
}

INSTANTIATE_TEST_SUITE_P(Finishes, LostFinishConfirmation,
                         ::testing::Values(LostFinish{"CommitOnce", 0, mme::kMsgCommit, false},
                                           LostFinish{"CommitEveryTime", 0, mme::kMsgCommit, true},
                                           LostFinish{"StartOnce", 2, mme::kMsgStartFirmware, false},
                                           LostFinish{"StartEveryTime", 2, mme::kMsgStartFirmware, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::upgrade

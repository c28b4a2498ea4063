// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug AV upgrade against a simulated local device: what goes on the
// wire, what the device holds afterwards, and every way it can end.
#include <gtest/gtest.h>

#include <filesystem>

#include "discovery/parameter_block.h"
#include "mme/frame_layout.h"
#include "upgrade/av_upgrade.h"
#include "upgrade/upgrade_texts.h"
#include "upgrade_bench.h"

namespace corvane::upgrade {
namespace {

using test::AvBench;
using Bytes = std::vector<std::uint8_t>;

// Differs from test::kAvDeviceMac (00B0525CA001), so a test can tell whether the block kept the
// address in the file or was stamped with the device's.
constexpr Mac kBlockMac{0x00, 0xB0, 0x52, 0x11, 0x22, 0x33};  // the address the PIB file was made for
constexpr char kNewText[] = "INT6000-MAC-4-1-4102-00-3585-20240501-FINAL-B";

// Low byte first: E0 03 reads as 0x03E0, or 992. Indexing is unchecked, so the frame must reach at
// + 1.
std::uint16_t le16At(const Bytes& f, std::size_t at) { return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8); }
// Low byte first as well: 00 00 F0 01 reads as 0x01F00000. The frame must reach at + 3.
std::uint32_t le32At(const Bytes& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24);
}

// A test calls makeBench first, since the bench pointer is null until then and the other helpers
// dereference it. Changes to nvm or pib come after that and need another writeFiles, because the
// upgrade reads the files in the bench's folder and not these vectors.
class AvUpgrade : public ::testing::Test {
 protected:
  // May be called again within one test: it replaces the bench and resets both vectors, so nothing
  // spoiled earlier carries over.
  void makeBench(int chipId, int configStatus = 0) {
    // The new bench is constructed before the assignment destroys the previous one, so in a loop
    // two exist for a moment.
    bench = std::make_unique<AvBench>(chipId, configStatus);
    // 300,000 bytes is deliberately not a multiple of 1024: it makes 292 full chunks and a last
    // one of 992 bytes, so the short final chunk is exercised too.
    nvm = test::firmwareOfSize(kNewText, 300'000);
    pib = sim::makeParameterBlock(kBlockMac, security::KeyBlock{1, 2, 3});
    writeFiles();
  }
  void writeFiles() {
    test::writeBytes(bench->folder.file("new.nvm"), nvm);
    test::writeBytes(bench->folder.file("new.pib"), pib);
  }
  // The names must match those in writeFiles; the upgrade gets paths, not bytes.
  AvUpgradeRequest request(bool commit) const {
    return {bench->folder.file("new.nvm"), bench->folder.file("new.pib"), commit};
  }
  // Goes through the whole upgrade on the calling thread and returns its outcome. The address is
  // set after target() has filled in the rest, so a test can aim at an address other than the
  // device's own.
  AvUpgradeResult run(const char* chip, bool commit, Mac deviceMac = test::kAvDeviceMac) {
    LocalTarget target = bench->target(chip);
    target.deviceMac = deviceMac;
    return upgradeAvLocalDevice(bench->services(), target, request(commit));
  }
  // Comparing the whole list checks the number and order of messages along with their wording.
  std::vector<std::string> messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : bench->ui.messages()) texts.push_back(m.text);
    return texts;
  }
  // The block the device should hold: the file stamped with the device's address and checksummed.
  Bytes stamped(const Mac& mac) const {
    // Works on a copy of pib as it is at the time of the call; a test that edits pib later must
    // take its expected block first.
    Bytes block = pib;
    // The address goes in before the checksum is stamped; in the other order the checksum would be
    // that of the block with its former address.
    std::copy(mac.begin(), mac.end(), block.begin() + discovery::kPibMacOffset);
    sim::stampParameterBlockChecksum(block);
    return block;
  }

  // Null until makeBench; recreated by each call of it.
  std::unique_ptr<AvBench> bench;
  Bytes nvm, pib;
};

// chipId makes the simulated device, chip is the name handed to the upgrade as its target, and
// commitFlags is the byte expected at offset 20 of the commit frame.
struct CommitCase {
  int chipId;
  const char* chip;
  std::uint8_t commitFlags;
};

class AvCommitUpgrade : public AvUpgrade, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(AvCommitUpgrade, WritesBothModulesInChunksThenCommitsAndTheDeviceHoldsThem) {
  const CommitCase c = GetParam();
  makeBench(c.chipId);
  // Taken before the run, which replaces the block; the backup is compared with it below.
  const Bytes oldBlock = bench->device().parameterBlock();

  const AvUpgradeResult result = run(c.chip, true);

  ASSERT_EQ(result.outcome, UpgradeOutcome::Succeeded) << ::testing::PrintToString(messageTexts());
  EXPECT_TRUE(bench->ui.messages().empty());
  const auto writes = bench->sent(mme::kMsgWriteModule);
  // 300,000 bytes of image take 293 chunks, and the 7992 bytes of the block take 8 (7 × 1024 +
  // 824).
  ASSERT_EQ(writes.size(), 293u + 8u);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const bool image = i < 293;
    // Counts chunks within a module, so it starts again at 0 with the block: write 293 is chunk 0
    // of the block and write 300 its chunk 7.
    const std::size_t index = image ? i : i - 293;
    const std::size_t expected = image ? (index < 292 ? 1024 : 992) : (index < 7 ? 1024 : 824);
    // Byte 20 names the module: 1 for the image, 2 for the block.
    EXPECT_EQ(writes[i][20], image ? 1 : 2) << i;
    EXPECT_EQ(le16At(writes[i], 22), expected) << i;
    // The offset is relative to the module. The last write has offset 7168 and length 824, which
    // ends at 7992, the size of the block.
    EXPECT_EQ(le32At(writes[i], 24), index * 1024) << i;
  }
  const auto commits = bench->sent(mme::kMsgCommit);
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0][20], c.commitFlags);
  // 301 writes and one commit. Reading the old block for the backup is not part of this count or
  // of the progress total.
  EXPECT_EQ(result.requestsSent, 302u);
  EXPECT_EQ(bench->progress().back(), std::make_pair(std::size_t{302}, std::size_t{302}));

  EXPECT_EQ(bench->device().module(1), nvm);
  const Bytes held = bench->device().parameterBlock();
  EXPECT_EQ(held, stamped(test::kAvDeviceMac));
  EXPECT_TRUE(sim::parameterBlockChecksumHolds(held));
  EXPECT_EQ(bench->device().firmwareText(), kNewText);
  // The backup holds what the device used before, under its address and the date.
  EXPECT_EQ(result.backupPath, bench->folder.file("00B0525CA001_2024-05-01.PIB"));
  EXPECT_EQ(test::readBytes(result.backupPath), oldBlock);
  // The mask leaves the nine permission bits, so this demands exactly owner read and write: a
  // backup that group or others could read fails.
  EXPECT_EQ(std::filesystem::status(result.backupPath).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The INT6000 expects other commit flags than the two later chips, hence the flags in the
// parameter.
INSTANTIATE_TEST_SUITE_P(Chips, AvCommitUpgrade,
                         ::testing::Values(CommitCase{1, "INT6000", 0x03}, CommitCase{3, "INT6400", 0x13},
                                           CommitCase{2, "INT6300", 0x13}));

// Without a commit, an INT6400 gets its firmware through memory: chunks carry absolute addresses
// instead of module offsets, and a start request takes the place of the commit. Nothing goes
// through the module writes.
TEST_F(AvUpgrade, MemoryPathWritesTheLastImageAndTheBlockThenStartsTheFirmware) {
  makeBench(3, 2);
  // Must outlive `last`, which refers to an element inside it.
  const auto chain = sim::readImageChain(nvm);
  ASSERT_TRUE(chain && chain->size() == 2);
  const sim::ImageHeader& last = chain->back();

  const AvUpgradeResult result = run("INT6400", false);

  ASSERT_EQ(result.outcome, UpgradeOutcome::Succeeded) << ::testing::PrintToString(messageTexts());
  const auto writes = bench->sent(mme::kMsgWriteMemory);
  // Rounds up: 1024 bytes give 1 chunk, 1025 give 2.
  const std::size_t imageChunks = (last.imageLength + 1023) / 1024;
  ASSERT_EQ(writes.size(), imageChunks + 8);
  EXPECT_EQ(le32At(writes[0], 20), last.loadAddress);
  EXPECT_EQ(le32At(writes[1], 20), last.loadAddress + 1024);
  // The block's chunks follow the image's and have a base address of their own, from which they
  // advance by 1024 like the image's.
  EXPECT_EQ(le32At(writes[imageChunks], 20), 0x01F00000u);
  EXPECT_EQ(le32At(writes.back(), 20), 0x01F00000u + 7 * 1024);
  EXPECT_EQ(le32At(writes.back(), 24), 824u);
  const auto starts = bench->sent(mme::kMsgStartFirmware);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0][20], 1);
  // Address, length and checksum are those of the last image's header, not of the file as a whole.
  EXPECT_EQ(le32At(starts[0], 24), last.loadAddress);
  EXPECT_EQ(le32At(starts[0], 28), last.imageLength);
  EXPECT_EQ(le32At(starts[0], 32), last.imageChecksum);
  EXPECT_TRUE(bench->sent(mme::kMsgWriteModule).empty());
  EXPECT_TRUE(bench->sent(mme::kMsgCommit).empty());

  EXPECT_EQ(bench->device().firmwareText(), kNewText);
  EXPECT_EQ(bench->device().parameterBlock(), stamped(test::kAvDeviceMac));
}

// Unlike the INT6400, this chip is sent module writes even without a commit: the same 293 + 8
// chunks, but ended by a start request.
TEST_F(AvUpgrade, Int6000WithoutCommitWritesModulesThenStartsTheFirmware) {
  makeBench(1, 2);
  const AvUpgradeResult result = run("INT6000", false);
  ASSERT_EQ(result.outcome, UpgradeOutcome::Succeeded) << ::testing::PrintToString(messageTexts());
  EXPECT_EQ(bench->sent(mme::kMsgWriteModule).size(), 301u);
  ASSERT_EQ(bench->sent(mme::kMsgStartFirmware).size(), 1u);
  EXPECT_EQ(bench->device().firmwareText(), kNewText);
  EXPECT_EQ(bench->device().parameterBlock(), stamped(test::kAvDeviceMac));
}

// With the local address as the target, the upgrade has no device address to stamp, so the device
// ends up with the address from the file, kBlockMac.
TEST_F(AvUpgrade, LocalAddressLeavesTheBlocksOwnAddressAndGoesOn) {
  makeBench(3);
  const AvUpgradeResult result = run("INT6400", true, mme::kAvLocalAddress);
  ASSERT_EQ(result.outcome, UpgradeOutcome::Succeeded) << ::testing::PrintToString(messageTexts());
  EXPECT_EQ(bench->device().parameterBlock(), stamped(kBlockMac));
  // The backup is named after the address the device answered from.
  EXPECT_EQ(result.backupPath, bench->folder.file("00B0525CA001_2024-05-01.PIB"));
}

TEST_F(AvUpgrade, SecondBackupOfTheDayKeepsTheFirst) {
  makeBench(3);
  const Bytes first = bench->device().parameterBlock();
  // Computed before pib is edited below, because stamped() reads the current pib. This is the
  // block the first run leaves on the device, and so what the second backup must hold.
  const Bytes written = stamped(test::kAvDeviceMac);
  ASSERT_EQ(run("INT6400", true).outcome, UpgradeOutcome::Succeeded);
  // Ten seconds of simulated time, still the same date, so both backups compete for one name.
  bench->clock.advance(10'000);  // the device reboots
  pib[200] = 0x5A;               // free bytes: the second block differs
  // Needed after the edit: a block with a wrong checksum is refused before anything is sent.
  sim::stampParameterBlockChecksum(pib);
  writeFiles();
  const AvUpgradeResult second = run("INT6400", true);
  ASSERT_EQ(second.outcome, UpgradeOutcome::Succeeded) << ::testing::PrintToString(messageTexts());
  EXPECT_EQ(test::readBytes(bench->folder.file("00B0525CA001_2024-05-01.PIB")), first);
  // The name is already taken, so the second backup gets the suffix _2 and the first stays as it
  // was.
  EXPECT_EQ(second.backupPath, bench->folder.file("00B0525CA001_2024-05-01_2.PIB"));
  EXPECT_EQ(test::readBytes(second.backupPath), written);
}

// Refusals before anything is sent: the message, no frame, the device unchanged.
struct FileCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters and
  // digits.
  const char* name;
  // May be null, for the cases that remove a file instead of changing one.
  std::function<void(Bytes& nvm, Bytes& pib)> spoil;
  // Applied after the files are written, to test a path that does not exist.
  bool removeNvm, removePib;
  const char* message;
};

class AvFileRefusal : public AvUpgrade, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AvFileRefusal, ShowsItsMessageAndSendsNothing) {
  const FileCase c = GetParam();
  // Order matters here: makeBench would undo the spoiling if it came later, writeFiles carries the
  // spoiled bytes to disk, and the removals come last or writeFiles would bring the files back.
  makeBench(3);
  if (c.spoil) c.spoil(nvm, pib);
  writeFiles();
  if (c.removeNvm) std::filesystem::remove(bench->folder.file("new.nvm"));
  if (c.removePib) std::filesystem::remove(bench->folder.file("new.pib"));
  const Bytes flash = bench->device().module(1);

  EXPECT_EQ(run("INT6400", true).outcome, UpgradeOutcome::Failed);

  const auto messages = bench->ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, c.message);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].icon, MessageIcon::Error);
  // Covers the backup's read requests too: both files are judged before the device is asked for
  // anything.
  EXPECT_TRUE(bench->sent().empty());
  EXPECT_EQ(bench->device().module(1), flash);
}

// XOR with a nonzero mask is certain to change the byte, whatever it held.
void breakHeader(Bytes& nvm, Bytes&) { nvm[5] ^= 0xFF; }
// Byte 308 lies beyond the first header, which stays sound; the fault shows up only when the chain
// is followed to the second one.
void breakSecondHeader(Bytes& nvm, Bytes&) { nvm[44 + 256 + 8] ^= 0x01; }
// The headers stay as they were, but the last image now claims four bytes more than the file has.
void truncateImage(Bytes& nvm, Bytes&) { nvm.resize(nvm.size() - 4); }
// 7992 is 0x1F38 and 7991 is 0x1F37, so replacing the low byte is enough to make the stated length
// one short.
void shortLength(Bytes&, Bytes& pib) { pib[4] = static_cast<std::uint8_t>(7991 & 0xFF); }
// The lowest bit of an Ethernet address's first byte marks a group address, which no single device
// can own: 00 becomes 01.
void groupAddress(Bytes&, Bytes& pib) { pib[12] |= 0x01; }
// The checksum is stamped again so that the version alone is what gets the block refused.
void version20(Bytes&, Bytes& pib) {
  pib[0] = 2;
  pib[1] = 0;
  sim::stampParameterBlockChecksum(pib);
}
// The original block stays at the front and filler follows, so the size of the file is what is
// wrong.
void blockOf300000Bytes(Bytes&, Bytes& pib) { pib.resize(300'000, 0x5A); }
// One bit changed and deliberately not stamped again.
void blockChecksumWrong(Bytes&, Bytes& pib) { pib[3000] ^= 0x01; }
// A byte of the firmware image itself: every header stays sound.
void imageChecksumWrong(Bytes& nvm, Bytes&) { nvm[nvm.size() - 100] ^= 0x01; }

INSTANTIATE_TEST_SUITE_P(
    Files, AvFileRefusal,
    ::testing::Values(FileCase{"BrokenFirstHeader", breakHeader, false, false, kTextWrongNvmHeader},
                      FileCase{"BrokenSecondHeader", breakSecondHeader, false, false, kTextWrongNvmHeader},
                      FileCase{"ImageLongerThanFile", truncateImage, false, false, kTextWrongNvmHeader},
                      FileCase{"EmptyImage", [](Bytes& n, Bytes&) { n.clear(); }, false, false, kTextWrongNvmHeader},
                      FileCase{"BlockLength7991", shortLength, false, false, kTextPibOperation},
                      FileCase{"BlockFailsContentRule", groupAddress, false, false, kTextPibOperation},
                      FileCase{"BlockOfVersion20", version20, false, false, kTextPibOperation},
                      FileCase{"BlockOf300000Bytes", blockOf300000Bytes, false, false, kTextPibOperation},
                      FileCase{"BlockChecksumWrong", blockChecksumWrong, false, false, kTextPibOperation},
                      FileCase{"ImageChecksumWrong", imageChecksumWrong, false, false, kTextWrongNvmHeader},
                      FileCase{"NoFirmwareFile", nullptr, true, false, kTextCannotOpenFirmware},
                      FileCase{"NoBlockFile", nullptr, false, true, kTextCannotOpenPib}),
    [](const auto& info) { return std::string(info.param.name); });

// From one request on, the device refuses it or stops answering: a chunk
// is sent again while the retries last, then the upgrade fails with nothing
// stored. (A commit that goes unanswered is judged by what the device then
// holds: lossy_upgrade_test.cpp.)
struct DeviceFault {
  const char* name;
  std::uint16_t confirmType;
  // Counts confirmations of confirmType only, whereas faultyRequest counts all requests. For
  // chunks the two agree (5 and 5); the first commit confirmation belongs to request 302.
  int which;     // 1-based, among the confirmations of that type: the first spoiled
  bool silence;  // drop them instead of refusing them
  std::size_t faultyRequest;  // 1-based, among all requests of the transfer
};

class AvDeviceFault : public AvUpgrade, public ::testing::WithParamInterface<DeviceFault> {};

// Spoils the device's answers from a chosen one on, then checks how many requests went out, that
// the repeats were identical and that the failure was reported once.
TEST_P(AvDeviceFault, IsAskedAgainThenEndsWithAbortedAndNothingStored) {
  const DeviceFault c = GetParam();
  makeBench(3);
  const Bytes flash = bench->device().module(1);
  const Bytes block = bench->device().parameterBlock();
  int seen = 0;
  bench->filter = [&](Bytes& frame) {
    // Returning true lets a frame through, false drops it. The counter moves only for the wanted
    // type, and from `which` on all later ones are spoiled as well, so the retries fail too.
    if (test::avType(frame) != c.confirmType || ++seen < c.which) return true;
    if (c.silence) return false;
    // A nonzero byte 20 in the confirmation is a refusal.
    frame[20] = 1;
    return true;
  };

  const AvUpgradeResult result = run("INT6400", true);

  EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kTextUpgradeAborted});
  // A refused commit is the device's last word; refused chunks and silence are asked again.
  const std::size_t retries = c.silence || c.confirmType == 0xA021 ? mme::kStepRetries : 0;
  // LaterChunkRefused gives 5 + kStepRetries requests; CommitRefused gives 302 + 0.
  const std::size_t requests = c.faultyRequest + retries;
  EXPECT_EQ(result.requestsSent, requests);
  const auto writes = bench->sent(mme::kMsgWriteModule);
  const auto commits = bench->sent(mme::kMsgCommit);
  // Must be fatal: the indexes into `tail` below rely on this many frames being there.
  ASSERT_EQ(writes.size() + commits.size(), requests);
  // The faulty request went out again, the same each time.
  const auto& tail = c.confirmType == 0xA021 ? writes : commits;
  // Compares the last frame with the ones before it, one per retry. With no retries, as after a
  // refused commit, the loop does not run.
  for (std::size_t retry = 1; retry <= retries; ++retry)
    EXPECT_EQ(tail[tail.size() - 1 - retry], tail.back()) << "retry " << retry;
  // Left out for the refused commit, where a commit frame was sent and the first expectation could
  // not hold.
  if (c.confirmType == 0xA021) {
    EXPECT_TRUE(bench->sent(mme::kMsgCommit).empty());
    EXPECT_EQ(bench->device().module(1), flash);
    EXPECT_EQ(bench->device().parameterBlock(), block);
  }
  // Giving up must also clear the request the layer was waiting on.
  EXPECT_FALSE(bench->layer().pendingRequest().pending);
}

INSTANTIATE_TEST_SUITE_P(Faults, AvDeviceFault,
                         ::testing::Values(DeviceFault{"FirstChunkRefused", 0xA021, 1, false, 1},
                                           DeviceFault{"LaterChunkRefused", 0xA021, 5, false, 5},
                                           DeviceFault{"ChunkUnanswered", 0xA021, 200, true, 200},
                                           DeviceFault{"CommitRefused", 0xA029, 1, false, 302}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvUpgrade, UnreadableBackupAsksAndYesGoesOn) {
  makeBench(3);
  // Drops the confirmations that carry the old block, so no backup can be made while the writes
  // still work.
  bench->filter = [](Bytes& frame) { return test::avType(frame) != 0xA025; };
  // Queued before the run, because the question is asked and answered inside it.
  bench->ui.queueAnswer(MessageAnswer::Yes);
  const AvUpgradeResult result = run("INT6400", true);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Succeeded);
  ASSERT_EQ(bench->ui.messages().size(), 1u);
  EXPECT_EQ(bench->ui.messages()[0].text, kTextNoBackup);
  EXPECT_EQ(bench->ui.messages()[0].buttons, MessageButtons::YesNo);
  // An empty path tells the caller that no backup exists, although the upgrade succeeded.
  EXPECT_TRUE(result.backupPath.empty());
  EXPECT_EQ(bench->device().module(1), nvm);
}

TEST_F(AvUpgrade, UnreadableBackupAnsweredNoWritesNothing) {
  makeBench(3);
  bench->filter = [](Bytes& frame) { return test::avType(frame) != 0xA025; };
  bench->ui.queueAnswer(MessageAnswer::No);
  const Bytes flash = bench->device().module(1);
  EXPECT_EQ(run("INT6400", true).outcome, UpgradeOutcome::Failed);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kTextNoBackup});
  EXPECT_TRUE(bench->sent(mme::kMsgWriteModule).empty());
  EXPECT_EQ(bench->device().module(1), flash);
  // No empty or partial backup file may be left behind.
  EXPECT_TRUE(bench->folder.names().size() == 2u);  // only the two files
}

// The stop is raised from the progress callback at request 40, so exactly 40 writes may be on the
// wire and request 41 must not follow.
TEST_F(AvUpgrade, StopBetweenRequestsSendsNothingMoreAndShowsNothing) {
  makeBench(3);
  bench->onProgress = [&](std::size_t sent) {
    if (sent == 40) bench->stop = true;
  };
  const AvUpgradeResult result = run("INT6400", true);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Stopped);
  EXPECT_EQ(bench->sent(mme::kMsgWriteModule).size(), 40u);
  EXPECT_TRUE(bench->ui.messages().empty());
  EXPECT_FALSE(bench->layer().pendingRequest().pending);
  // The transfer state is back to idle as well, not just the pending request.
  EXPECT_EQ(bench->layer().transferState().operation, 0u);
}

TEST_F(AvUpgrade, StopInsideTheWaitEndsItAtOnce) {
  makeBench(3);
  int seen = 0;
  bench->filter = [&](Bytes& frame) {
    // Drops the third chunk's confirmation alone. Raising the stop here places it inside the wait
    // for that answer.
    if (test::avType(frame) != 0xA021 || ++seen != 3) return true;
    bench->stop = true;  // the answer never comes, and Cancel is pressed meanwhile
    return false;
  };
  const AvUpgradeResult result = run("INT6400", true);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Stopped);
  // Three and no more: the stop wins over the retry that an unanswered chunk would otherwise get.
  EXPECT_EQ(bench->sent(mme::kMsgWriteModule).size(), 3u);
  EXPECT_TRUE(bench->ui.messages().empty());
}

TEST_F(AvUpgrade, WorkerShowsSuccessAfterThePauseAndClosesTheProgressFirst) {
  makeBench(1);
  std::vector<std::string> events;
  std::uint64_t closedAt = 0;
  AvWorkerHooks hooks;
  hooks.hideFileDialog = [&] { events.push_back("hide"); };
  hooks.closeProgress = [&] {
    // Records how many messages had been shown by then; "close:0" below proves that the progress
    // closed before the success message.
    events.push_back("close:" + std::to_string(bench->ui.messages().size()));
    closedAt = bench->clock.nowMs();
  };
  const std::uint64_t start = bench->clock.nowMs();
  const AvUpgradeResult result = avUpgradeWorker(bench->services(), bench->target("INT6000"), request(true), hooks);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Succeeded);
  EXPECT_EQ(events, (std::vector<std::string>{"hide", "close:0"}));
  // Measured on the bench's clock from before the upgrade began, so this is a lower bound, not the
  // exact length of the pause.
  EXPECT_GE(closedAt - start, kSuccessPauseMs);
  const auto messages = bench->ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, " Device Upgraded\n Device will now reboot, do not remove power. ");
  EXPECT_EQ(messages[0].caption, "Success");
  EXPECT_EQ(messages[0].icon, MessageIcon::Information);
  // The device answers again after its reboot, with the new firmware.
  EXPECT_EQ(awaitDeviceAnswer(bench->services(), bench->target("INT6000")), std::optional<std::string>(kNewText));
}

TEST_F(AvUpgrade, WorkerClosesTheProgressOnFailureAndShowsOnlyTheError) {
  makeBench(3);
  // Done after makeBench and written out again, or the upgrade would read the sound file.
  nvm[5] ^= 0xFF;
  writeFiles();
  int closed = 0;
  AvWorkerHooks hooks;
  hooks.closeProgress = [&] { ++closed; };
  EXPECT_EQ(avUpgradeWorker(bench->services(), bench->target("INT6400"), request(true), hooks).outcome,
            UpgradeOutcome::Failed);
  // Exactly once: a failure must neither leave the progress open nor close it twice.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{kTextWrongNvmHeader});
}

// Even with the commit already sent, a stop during the pause yields Stopped, without the success
// message and without calling closeProgress.
TEST_F(AvUpgrade, StopDuringThePauseShowsNothingAndClosesNothing) {
  makeBench(3);
  int closed = 0;
  AvWorkerHooks hooks;
  hooks.closeProgress = [&] { ++closed; };
  bench->onProgress = [&](std::size_t sent) {
    if (sent == 302) bench->stop = true;  // the commit is out; Cancel comes during the wait that follows
  };
  const AvUpgradeResult result = avUpgradeWorker(bench->services(), bench->target("INT6400"), request(true), hooks);
  EXPECT_EQ(result.outcome, UpgradeOutcome::Stopped);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(bench->ui.messages().empty());
}

// The probe: which ending the device asks for.
struct ProbeCase {
  int configStatus;
  bool silent;
  // The caller's commit setting before the probe; `after` is what it must be afterwards, and
  // `result` what the probe returns.
  bool before;
  bool result;
  bool after;
};

class AvProbe : public AvUpgrade, public ::testing::WithParamInterface<ProbeCase> {};

// Status 0 turns commit on and status 2 turns it off, both returning true. Status 1 or no answer
// returns false and leaves the setting alone.
TEST_P(AvProbe, SetsCommitAfterUpgradeFromTheDevicesStatus) {
  const ProbeCase c = GetParam();
  makeBench(3, c.configStatus);
  if (c.silent) bench->filter = [](Bytes&) { return false; };
  bool commit = c.before;
  EXPECT_EQ(probeUpgradeMode(bench->services(), bench->target("INT6400"), commit), c.result);
  EXPECT_EQ(commit, c.after);
  EXPECT_TRUE(bench->ui.messages().empty());
  const auto probes = bench->sent(mme::kMsgReadConfigBlock);
  // One request even when the device is silent: the probe is not repeated.
  ASSERT_EQ(probes.size(), 1u);
  // An Ethernet frame begins with the destination in bytes 0 to 5, followed by the source in bytes
  // 6 to 11.
  EXPECT_EQ(macFromBytes(probes[0].data()), test::kAvDeviceMac);
  EXPECT_EQ(macFromBytes(probes[0].data() + 6), test::kCardMac);
}

// Statuses 0 and 2 start from the opposite setting, so the probe has to change it. Status 1 is
// tried from both settings to show that neither is touched.
INSTANTIATE_TEST_SUITE_P(Statuses, AvProbe,
                         ::testing::Values(ProbeCase{0, false, false, true, true},
                                           ProbeCase{2, false, true, true, false},
                                           ProbeCase{1, false, true, false, true},
                                           ProbeCase{1, false, false, false, false},
                                           ProbeCase{0, true, false, false, false}));

}  // namespace
}  // namespace corvane::upgrade

namespace corvane::upgrade {
namespace {

// Chips of the later generations: their upgrade path is not known, so
// nothing may be written, whatever the files.
TEST_F(AvUpgrade, NewerChipsAreRefusedWithTheirNameAndNothingIsWritten) {
  const std::pair<int, const char*> chips[] = {{0x04, "AR7400"}, {0x05, "AR6405"}, {0x20, "QCA7450/QCA7420"},
                                               {0x21, "QCA6410/QCA6411"}, {0x22, "QCA7000"}};
  // Each chip gets a fresh bench with sound files, so the refusal can come only from the chip, and
  // the message count starts at zero again.
  for (const auto& [id, chip] : chips) {
    SCOPED_TRACE(chip);
    makeBench(id);
    const Bytes firmware = bench->device().module(1);
    const Bytes block = bench->device().parameterBlock();
    const AvUpgradeResult result = run(chip, true);
    EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
    // Fatal, since the lines below read the first message; a failure here ends the test without
    // trying the remaining chips.
    ASSERT_EQ(bench->ui.messages().size(), 1u);
    EXPECT_NE(bench->ui.messages()[0].text.find(std::string("a ") + chip + " chip"), std::string::npos);
    EXPECT_NE(bench->ui.messages()[0].text.find("nothing was written"), std::string::npos);
    EXPECT_TRUE(bench->sent(mme::kMsgWriteModule).empty());
    EXPECT_TRUE(bench->sent(mme::kMsgWriteMemory).empty());
    EXPECT_TRUE(bench->sent(mme::kMsgCommit).empty());
    EXPECT_EQ(bench->device().module(1), firmware);
    EXPECT_EQ(bench->device().parameterBlock(), block);
    // The refusal must not restart the device either.
    EXPECT_EQ(bench->device().rebootCount(), 0);
  }
}

}  // namespace
}  // namespace corvane::upgrade

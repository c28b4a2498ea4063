// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade dialogs over simulated adapters: what OK, Browse and Cancel do,
// the worker beside the progress dialog, and what the device holds after.
#include <gtest/gtest.h>

// Before any Qt header: the simulated Turbo adapter has a member named like Qt's "slots" keyword.
#include "upgrade/upgrade_bench.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "support/qt_environment.h"
#include "upgrade/av_files_dialog.h"
#include "upgrade/av_progress_dialog.h"
#include "upgrade/firmware_upgrade_dialog.h"
#include "upgrade/turbo_files_dialog.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {
namespace {

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

using Bytes = std::vector<std::uint8_t>;
// Placed in the firmware image by the fixture and read back from the device after a successful
// upgrade.
constexpr char kNewText[] = "INT6400-MAC-5-2-5203-01-NEW-FIRMWARE";

// Holds the worker at chosen request counts until the test lets it go on.
class Gate {
 public:
  // Called with the count of requests sent. Other counts pass straight through; a chosen one is
  // published as the waiting place and blocks until released. With stops 5 and 12, release(5)
  // frees the first but not the second, as 5 >= 12 is false.
  void at(std::size_t sent) {
    std::unique_lock lock(mutex_);
    // Unused stops are 0, so a count of 0 matches one. It does not block, because releasedUpTo_
    // also starts at 0 and the wait condition holds at once.
    if (sent != stops_[0] && sent != stops_[1]) return;
    waitingAt_ = sent;
    changed_.notify_all();
    changed_.wait(lock, [&] { return releasedUpTo_ >= sent; });
  }
  // Gives 0 as soon as the current stop is released, even if the worker has not woken yet. A
  // caller that polls therefore does not act twice on the same stop.
  std::size_t waitingAt() {
    std::lock_guard lock(mutex_);
    return waitingAt_ > releasedUpTo_ ? waitingAt_ : 0;
  }
  // Sets the mark instead of raising it, so stops have to be released in ascending order.
  void release(std::size_t sent) {
    std::lock_guard lock(mutex_);
    releasedUpTo_ = sent;
    changed_.notify_all();
  }
  // To be called before the worker starts, or it may already have passed the count. A second value
  // of 0 means that there is just one stop.
  void stopAt(std::size_t first, std::size_t second) {
    std::lock_guard lock(mutex_);
    stops_[0] = first;
    stops_[1] = second;
  }

 private:
  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::size_t stops_[2] = {0, 0};
  std::size_t waitingAt_ = 0;
  std::size_t releasedUpTo_ = 0;
};

// Runs the event loop until the condition holds (or a generous number of passes).
template <typename F>
bool spinUntil(F condition) {
  // With a pause of a millisecond per pass, the limit comes to at least 20 seconds. The condition
  // is tested again after the loop, so it must be cheap to repeat and free of side effects.
  for (int pass = 0; pass < 20000 && !condition(); ++pass) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  return condition();
}

// Other work on the worker, running until released: a user operation, or a
// posted task (a scan's tick) that what is started next queues behind.
class HeldOperation {
 public:
  enum Kind { Operation, Task };
  explicit HeldOperation(app::DeviceWorker& worker, Kind kind = Operation) {
    auto hold = [this] {
      std::unique_lock lock(mutex_);
      running_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    };
    if (kind == Task)
      worker.post(hold);
    else
      control_ = worker.startOperation("Scan", [hold](app::OperationControl&) { hold(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_; });
  }
  ~HeldOperation() { release(); }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::shared_ptr<app::OperationControl> control_;
  std::mutex mutex_;  // guards the flags
  std::condition_variable changed_;
  bool running_ = false;
  bool released_ = false;
};

std::vector<std::string> texts(const ScriptedUserInterface& ui) {
  std::vector<std::string> out;
  for (const auto& m : ui.messages()) out.push_back(m.text);
  return out;
}

class AvDialogs : public ::testing::Test {
 protected:
  AvDialogs()
      : bench(3), local(0, LocalFamily::Av, test::kAvDeviceMac, "INT6400"),
        dialogs(UpgradeEnvironment{bench.layer(), bench.lock, autoScan, bench.ui, local, bench.folder.file(""),
                                   [this](std::size_t sent, std::size_t) { gate.at(sent); },
                                   [] { return std::string("2024-05-01"); }, &worker}) {
    nvm = test::firmwareOfSize(kNewText, 20'000);
    test::writeBytes(nvmPath(), nvm);
    test::writeBytes(pibPath(), sim::makeParameterBlock(test::kAvDeviceMac, security::KeyBlock{7}));
    dialogs.state().commitAfterUpgrade = true;
  }
  ~AvDialogs() override { gate.release(1'000'000); }
  std::string nvmPath() const { return bench.folder.file("new.nvm"); }
  void showWithPaths(AvFilesDialog& dialog) const {
    dialog.show();
    dialog.pibEdit()->setText(QString::fromStdString(pibPath()));
    dialog.nvmEdit()->setText(QString::fromStdString(nvmPath()));
  }
  std::string pibPath() const { return bench.folder.file("new.pib"); }

  test::AvBench bench;
  app::AutoScanSwitch autoScan;
  FixedLocalDevice local;
  Gate gate;
  app::DeviceWorker worker;  // the program's one worker; it stops after the dialogs went
  FirmwareUpgradeDialogs dialogs;
  Bytes nvm;
};

TEST_F(AvDialogs, FileDialogShowsItsInstructionInBlueAndPausesScanning) {
  AvFilesDialog dialog(dialogs);
  EXPECT_EQ(dialog.windowTitle(), "Enter PIB & NVM files");
  EXPECT_EQ(dialog.instruction()->text(), "Please select appropriate Firmware and PIB files.");
  EXPECT_EQ(dialog.instruction()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_FALSE(dialog.instruction()->autoFillBackground());
  EXPECT_EQ(dialog.pibBrowse()->text(), "&Browse...");
  // The dialog has not been shown yet, so scanning is already paused by its construction. Cancel
  // turns it on again.
  EXPECT_NE(autoScan.autoScanOff(), 0);
  dialog.cancelButton()->click();
  EXPECT_EQ(autoScan.autoScanOff(), 0);
}

TEST_F(AvDialogs, BrowseFillsTheEditsAndOkWithOnePathStays) {
  AvFilesDialog dialog(dialogs);
  dialog.show();
  // Queued before the click, because Browse asks for the file while the click is running.
  bench.ui.queueFile(pibPath());
  dialog.pibBrowse()->click();
  EXPECT_EQ(dialog.pibEdit()->text().toStdString(), pibPath());
  dialog.okButton()->click();

  const auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Please select a PIB and Firmware files\n");
  EXPECT_EQ(messages[0].caption, "Stop");
  EXPECT_EQ(messages[0].icon, MessageIcon::Error);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(bench.sent().empty());
  // A refused OK is not an end of the dialog: it stays open and scanning remains paused.
  EXPECT_NE(autoScan.autoScanOff(), 0);
}

TEST_F(AvDialogs, DecliningTheDeviceTypeQuestionKeepsTheDialogAndStartsNothing) {
  AvFilesDialog dialog(dialogs);
  showWithPaths(dialog);
  // The device type question is asked before the worker starts, so Cancel leaves the device
  // untouched and the entered paths in place for another try.
  bench.ui.queueAnswer(MessageAnswer::Cancel);
  dialog.okButton()->click();

  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].caption, "Local Device Type");
  EXPECT_EQ(bench.ui.messages()[0].buttons, MessageButtons::OkCancel);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.nvmEdit()->text().toStdString(), nvmPath());
  EXPECT_FALSE(dialogs.workerRunning());
  EXPECT_TRUE(bench.sent().empty());
}

TEST_F(AvDialogs, OkRunsTheWorkerAndTheDeviceHoldsTheNewFirmware) {
  // -1 stands for "not finished"; the waiting condition below takes any value from 0 up as an
  // outcome.
  int ended = -1;
  dialogs.onFinished = [&](UpgradeOutcome outcome) { ended = static_cast<int>(outcome); };
  AvFilesDialog dialog(dialogs);
  showWithPaths(dialog);
  dialog.okButton()->click();  // returns when the progress dialog has closed

  EXPECT_FALSE(dialog.isVisible());
  // The end may be reported by an event that is still queued when the dialogs have closed, so the
  // loop is run until the callback has come.
  ASSERT_TRUE(spinUntil([&] { return ended >= 0; }));
  EXPECT_EQ(ended, static_cast<int>(UpgradeOutcome::Succeeded));
  EXPECT_EQ(texts(bench.ui), (std::vector<std::string>{kTextAvQuestion, kTextDeviceUpgraded}));
  EXPECT_EQ(bench.device().module(1), nvm);
  EXPECT_EQ(bench.device().firmwareText(), kNewText);
  // The file name joins the device's MAC without colons and the date given by the fixture.
  EXPECT_TRUE(std::filesystem::exists(bench.folder.file("00B0525CA001_2024-05-01.PIB")));
  EXPECT_EQ(autoScan.autoScanOff(), 0);  // scanning was on before the dialog opened
  EXPECT_TRUE(autoScan.forceScan());
  EXPECT_FALSE(dialogs.workerRunning());
}

TEST_F(AvDialogs, CancelAnsweredCancelGoesOnAndAnsweredOkHaltsTheWorker) {
  autoScan.setAutoScan(false);  // scanning was off before: it stays off afterwards
  // Copied before the run, to show at the end that the halted upgrade left the module as it was.
  const Bytes flash = bench.device().module(1);
  // The first stop is for a cancel the user takes back, the second for one that is confirmed. Both
  // counts must be reached before the last write request of the 20,000-byte image.
  gate.stopAt(5, 12);
  int ended = -1;
  dialogs.onFinished = [&](UpgradeOutcome outcome) { ended = static_cast<int>(outcome); };
  AvFilesDialog dialog(dialogs);
  showWithPaths(dialog);

  // Acts inside the progress dialog's own loop, whenever the worker waits at a gate.
  QTimer actor;
  std::vector<bool> progressStayedUp;
  // The click on OK below does not return while the progress dialog is open, so the test can act
  // only through a timer served by that dialog's event loop.
  QObject::connect(&actor, &QTimer::timeout, [&] {
    const std::size_t at = gate.waitingAt();
    auto* progress = qobject_cast<AvProgressDialog*>(QApplication::activeModalWidget());
    // Worker and dialog start independently. A tick does nothing until the worker is held and the
    // progress dialog is the active modal widget; the next tick tries again.
    if (at == 0 || !progress) return;
    bench.ui.queueAnswer(at == 5 ? MessageAnswer::Cancel : MessageAnswer::Ok);
    progress->cancelButton()->click();
    progressStayedUp.push_back(progress->isVisible());
    // Released last, so the cancel is settled while the worker stands still. With the second stop
    // at 12, exactly 12 write requests are counted below; an earlier release could let a 13th out.
    gate.release(at);
  });
  actor.start(1);
  dialog.okButton()->click();
  // Stopped before spinUntil runs the event loop again, so the handler is not called outside the
  // progress dialog.
  actor.stop();

  EXPECT_EQ(progressStayedUp, (std::vector<bool>{true, false}));
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_TRUE(spinUntil([&] { return ended >= 0; }));
  EXPECT_EQ(ended, static_cast<int>(UpgradeOutcome::Stopped));
  EXPECT_EQ(bench.sent(mme::kMsgWriteModule).size(), 12u);
  EXPECT_TRUE(bench.sent(mme::kMsgCommit).empty());
  EXPECT_EQ(texts(bench.ui), (std::vector<std::string>{kTextAvQuestion, kTextCancelWarning, kTextCancelWarning}));
  EXPECT_EQ(bench.ui.messages()[1].caption, "Warning....");
  // Twelve requests had been sent but no commit, and the module still holds its earlier bytes.
  EXPECT_EQ(bench.device().module(1), flash);
  EXPECT_NE(autoScan.autoScanOff(), 0);
  EXPECT_FALSE(bench.layer().pendingRequest().pending);
}

// Cancel while the backup of the parameter block is read: the device has
// not been written to, and nothing of the upgrade went over the interface thread.
TEST_F(AvDialogs, CancelBeforeTheFirstWriteWritesNothing) {
  const Bytes flash = bench.device().module(1);
  const std::string firmware = bench.device().firmwareText();
  constexpr std::size_t kBackupRead = 1'000'000 - 1;  // the gate's mark for the first backup chunk
  gate.stopAt(kBackupRead, 0);
  std::mutex threadsMutex;
  std::set<std::thread::id> threads;
  bench.filter = [&](Bytes& answer) {
    {
      std::lock_guard hold(threadsMutex);
      threads.insert(std::this_thread::get_id());
    }
    if (test::avType(answer) == (mme::kMsgReadModule | 1)) gate.at(kBackupRead);
    return true;
  };
  int ended = -1;
  dialogs.onFinished = [&](UpgradeOutcome outcome) { ended = static_cast<int>(outcome); };
  AvFilesDialog dialog(dialogs);
  showWithPaths(dialog);
  QTimer actor;
  QString stepShown;
  QObject::connect(&actor, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<AvProgressDialog*>(QApplication::activeModalWidget());
    if (gate.waitingAt() != kBackupRead || !progress) return;
    stepShown = progress->stepLabel()->text();
    bench.ui.queueAnswer(MessageAnswer::Ok);
    progress->cancelButton()->click();
    gate.release(kBackupRead);
  });
  actor.start(1);
  dialog.okButton()->click();
  actor.stop();

  ASSERT_TRUE(spinUntil([&] { return ended >= 0; }));
  EXPECT_EQ(ended, static_cast<int>(UpgradeOutcome::Stopped));
  EXPECT_EQ(stepShown.toStdString(), "Reading the files and keeping a backup of the parameter block of " +
                                         formatMac(test::kAvDeviceMac));
  EXPECT_TRUE(bench.sent(mme::kMsgWriteModule).empty());
  EXPECT_TRUE(bench.sent(mme::kMsgCommit).empty());
  EXPECT_EQ(bench.device().module(1), flash);
  EXPECT_EQ(bench.device().firmwareText(), firmware);
  EXPECT_FALSE(dialogs.workerRunning());
  std::lock_guard hold(threadsMutex);
  EXPECT_FALSE(threads.empty());
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Another operation on the worker: the upgrade is refused with the busy box
// before any dialog opens, and nothing is sent.
TEST_F(AvDialogs, AnUpgradeWhileAnotherOperationRunsIsRefused) {
  HeldOperation other(worker);
  dialogs.upgradeFirmware(nullptr);
  other.release();
  worker.waitIdle();
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].text, kTextBusy);
  EXPECT_EQ(bench.ui.messages()[0].caption, "Attention!");
  EXPECT_TRUE(bench.sent().empty());
  EXPECT_EQ(autoScan.autoScanOff(), 0);
}

TEST_F(AvDialogs, UpgradeFirmwareProbesThenOpensTheFileDialogEvenWhenTheProbeFails) {
  bench.filter = [](Bytes&) { return false; };  // the device does not answer the probe
  dialogs.state().commitAfterUpgrade = true;
  bool opened = false;
  // The probe runs on the worker while this thread serves its events: the
  // file dialog comes after it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<AvFilesDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    opened = true;
    dialog->cancelButton()->click();
  });
  closer.start(1);
  dialogs.upgradeFirmware(nullptr);
  closer.stop();
  EXPECT_TRUE(opened);
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].text, "Cannot retrieve the firmware type of the local device.");
  EXPECT_EQ(bench.ui.messages()[0].caption, "Information");
  EXPECT_TRUE(dialogs.state().commitAfterUpgrade);  // a failed probe keeps the last value
  EXPECT_EQ(autoScan.autoScanOff(), 0);
}

TEST_F(AvDialogs, UpgradeFirmwareRefusesAnOtherDeviceAndABusyLink) {
  // Differs from the fixture's device in its family, which is thus what causes the refusal.
  FixedLocalDevice hp1(0, LocalFamily::Hp1, test::kAvDeviceMac);
  FirmwareUpgradeDialogs other(UpgradeEnvironment{bench.layer(), bench.lock, autoScan, bench.ui, hp1, ""});
  other.upgradeFirmware(nullptr);
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].text,
            "This program cannot upgrade the firmware of this type of device.");
  EXPECT_EQ(bench.ui.messages()[0].caption, "Stop");

  bench.ui.clear();
  // Without a stop at 5, the holder would pass the gate and give up the lock at once.
  gate.stopAt(5, 0);
  // The lock is taken before the gate is entered, so once the gate reports 5 the link is certain
  // to be busy. The gate serves here as a plain latch; no upgrade is running.
  std::thread holder([&] {
    std::lock_guard lock(bench.lock);
    gate.at(5);  // holds the lock until released
  });
  ASSERT_TRUE(spinUntil([&] { return gate.waitingAt() == 5; }));
  dialogs.upgradeFirmware(nullptr);
  // Has to precede join, since the holder leaves the gate only after the release.
  gate.release(5);
  holder.join();
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{kTextBusy});
  EXPECT_TRUE(bench.sent().empty());
}

class TurboDialogs : public ::testing::Test {
 protected:
  TurboDialogs()
      : dialogs(UpgradeEnvironment{bench.layer(), bench.lock, autoScan, bench.ui, bench.local, bench.folder.file(""),
                                   {}, {}, &worker}) {
    image = Bytes(2500, 0x5A);
    test::writeBytes(bench.folder.file("mac.img"), image);
    test::writeBytes(bench.folder.file("dev.cfg"), Bytes(960, 0x33));
  }

  test::TurboBench bench;
  app::AutoScanSwitch autoScan;
  app::DeviceWorker worker;
  FirmwareUpgradeDialogs dialogs;
  Bytes image;
};

TEST_F(TurboDialogs, BrowseShowsThePathsAndOkUpgradesTheDevice) {
  TurboFilesDialog dialog(dialogs);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Config & Image");
  EXPECT_TRUE(dialog.imageEdit()->isReadOnly());
  // One file is queued for each Browse click, in the order of the clicks, so config and image
  // cannot trade places.
  bench.ui.queueFile(bench.folder.file("dev.cfg"));
  dialog.configBrowse()->click();
  bench.ui.queueFile(bench.folder.file("mac.img"));
  dialog.imageBrowse()->click();
  EXPECT_EQ(dialog.configEdit()->text().toStdString(), bench.folder.file("dev.cfg"));
  EXPECT_EQ(dialog.imageEdit()->text().toStdString(), bench.folder.file("mac.img"));
  EXPECT_NE(autoScan.autoScanOff(), 0);
  // The checks follow without running the event loop, so the upgrade must be complete when this
  // click returns.
  dialog.okButton()->click();

  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{"Firmware Update Successful"});
  EXPECT_EQ(bench.device().flash(0x100), image);
  // Of the 960 bytes in the config file, 512 are expected at this place, whereas the image is
  // compared in full.
  EXPECT_EQ(bench.device().flash(0x80), Bytes(512, 0x33));
  EXPECT_EQ(bench.ui.busyDepth(), 0);
  EXPECT_EQ(autoScan.autoScanOff(), 0);

  // A later opening uses the kept paths, though its edits start empty.
  bench.ui.clear();
  TurboFilesDialog again(dialogs);
  again.show();
  EXPECT_TRUE(again.imageEdit()->text().isEmpty());
  again.okButton()->click();
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{"Firmware Update Successful"});
}

TEST_F(TurboDialogs, TheUpgradeExchangesNoFrameOnTheInterfaceThread) {
  std::mutex threadsMutex;
  std::set<std::thread::id> threads;
  bench.filter = [&](Bytes&) {
    std::lock_guard hold(threadsMutex);
    threads.insert(std::this_thread::get_id());
    return true;
  };
  dialogs.state().imageFilePath = bench.folder.file("mac.img");
  TurboFilesDialog dialog(dialogs);
  dialog.show();
  dialog.okButton()->click();
  EXPECT_EQ(bench.device().flash(0x100), image);
  std::lock_guard hold(threadsMutex);
  EXPECT_FALSE(threads.empty());
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Cancel while the upgrade waits behind the worker's other work: it never
// starts. Once it has sent its first request, Cancel is disabled: it runs to
// its end.
TEST_F(TurboDialogs, CancelBeforeTheFirstRequestWritesNothingAndAfterItIsDisabled) {
  const Bytes flash = bench.device().flash(0x100);
  dialogs.state().imageFilePath = bench.folder.file("mac.img");
  auto other = std::make_unique<HeldOperation>(worker, HeldOperation::Task);
  {
    TurboFilesDialog dialog(dialogs);
    dialog.show();
    QTimer actor;
    QObject::connect(&actor, &QTimer::timeout, [&] {
      auto* progress = qobject_cast<AvProgressDialog*>(QApplication::activeModalWidget());
      if (!progress) return;
      bench.ui.queueAnswer(MessageAnswer::Ok);
      progress->cancelButton()->click();
      other->release();
    });
    actor.start(1);
    dialog.okButton()->click();
    actor.stop();
    EXPECT_FALSE(dialog.isVisible());
  }
  ASSERT_TRUE(spinUntil([&] { return !dialogs.workerRunning(); }));
  EXPECT_TRUE(bench.sent().empty());
  EXPECT_EQ(bench.device().flash(0x100), flash);
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{kTextCancelWarning});

  bench.ui.clear();
  other.reset();
  // Holds the upgrade at the device's second answer, its first request long sent.
  Gate gate;
  gate.stopAt(2, 0);
  std::atomic<std::size_t> answers{0};
  bench.filter = [&](Bytes&) {
    gate.at(++answers);
    return true;
  };
  TurboFilesDialog dialog(dialogs);
  dialog.show();
  QTimer actor;
  std::vector<bool> cancelEnabled;
  QObject::connect(&actor, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<AvProgressDialog*>(QApplication::activeModalWidget());
    if (!progress || gate.waitingAt() != 2) return;
    spinUntil([&] { return !progress->cancelButton()->isEnabled(); });
    cancelEnabled.push_back(progress->cancelButton()->isEnabled());
    progress->reject();  // Escape: the upgrade goes on
    cancelEnabled.push_back(progress->isVisible());
    gate.release(2);
  });
  actor.start(1);
  dialog.okButton()->click();
  actor.stop();
  EXPECT_EQ(cancelEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(bench.device().flash(0x100), image);
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{"Firmware Update Successful"});
}

// Unlike the AV file dialog, this one closes when a file is missing. The fixture is new for each
// test, so no path kept from an earlier upgrade can fill the gap.
TEST_F(TurboDialogs, OkWithoutAnImageEndsTheDialogAndSendsNothing) {
  TurboFilesDialog dialog(dialogs);
  dialog.show();
  dialog.okButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(texts(bench.ui), std::vector<std::string>{"No Image File is selected"});
  EXPECT_TRUE(bench.sent().empty());
}

}  // namespace
}  // namespace corvane::upgrade

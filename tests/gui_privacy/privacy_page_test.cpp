// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy page and the two device-password dialogs, offscreen, on the
// simulated wire: what the buttons do to the simulated adapters, what they
// refuse, that their operations run on the device worker and refuse a second
// one, and what Cancel in the progress dialog leaves on the adapters.
#include <gtest/gtest.h>

// Before Qt: the simulator's headers use the word Qt takes for its slots.
#include "key_setting/membership_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "security/add_device_dialog.h"
#include "security/password_rules.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "support/qt_environment.h"
#include "ui/operation_runner.h"

namespace corvane::security::testing {
namespace {

// Drives the page and the dialogs by their widgets and judges the outcome on the simulated
// adapters' keys, the database records, the recorded message boxes and the result texts. A click
// starts an operation through the runner on the device worker, and the test thread serves events
// until it ends. Tests that need the worker stopped at a known point hold the device lock, block
// an operation on a future, or use CancelAtStep. Bench and worker must outlive the runner, and the
// runner the pages and dialogs that point to it.
const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kHp1Local{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x01};
const Mac kHp1Remote{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x02};
const Mac kHp1Stranger{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x03};
// The key the simulated AV devices start with; a device that still has it was not changed.
const KeyBlock kPublicKey = deriveNetworkMembershipKey("HomePlugAV");
constexpr const char* kInProgress = link::kDeviceBusyText;

// Registered while statics are initialised, before the first test runs; GoogleTest owns the
// object. The tests in operation_runner_test.cpp rely on this registration as well.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Works for each bench that has keys, database, ui and autoScan members. The services hold
// pointers and references to the arguments, so these must outlive the page. Without results,
// tellResult stays unset.
template <typename Bench>
PrivacyPageServices pageServices(Bench& bench, int* refreshes, ui::OperationRunner& runner,
                                 std::vector<std::string>* results = nullptr) {
  PrivacyPageServices services;
  services.keys = &bench.keys;
  services.database = &bench.database;
  services.ui = &bench.ui;
  services.runner = &runner;
  services.setAutoScan = [&bench](bool on) { return bench.autoScan.setAutoScan(on); };
  services.networkChangeRefresh = [refreshes] { ++*refreshes; };
  if (results) services.tellResult = [results](const std::string& result) { results->push_back(result); };
  return services;
}

// Holds the device worker at the first step that contains `marker` until
// this thread has pressed Cancel in the progress dialog, as a user would
// while that step runs. Each step is noted with the frames sent on card 0
// by then.
class CancelAtStep {
 public:
  // Installs an observer that runs on the worker thread, so blocking in it stops the operation
  // between naming a step and carrying it out. With an empty marker it notes the steps and blocks
  // nowhere.
  CancelAtStep(app::DeviceWorker& worker, std::function<std::size_t()> framesSent, std::string marker)
      : worker_(worker), framesSent_(std::move(framesSent)), marker_(std::move(marker)) {
    worker_.setStateObserver([this](const app::WorkerState& state) {
      // States outside an operation, or before it has named a step, are of no interest.
      if (!state.operationRunning || state.step.empty()) return;
      std::unique_lock hold(mutex_);
      const std::string step = shownText(state.step);
      // The worker may report the same step more than once; just the first report counts, so the
      // frame number is the one from before the step's work.
      if (!steps_.empty() && steps_.back().first == step) return;
      steps_.emplace_back(step, framesSent_());
      // Once reached_ is set, a later step with the same marker is noted but no longer blocks.
      if (marker_.empty() || reached_ || step.find(marker_) == std::string::npos) return;
      reached_ = true;
      changed_.notify_all();
      // Waiting gives up the mutex, so the test thread can see reached_ and set pressed_. The
      // predicate covers a wake-up without cause and a press that came before the wait.
      changed_.wait(hold, [this] { return pressed_; });
    });
  }

  // The observer captures this, so it has to be removed while the worker still exists; declare the
  // object after the worker.
  ~CancelAtStep() { worker_.setStateObserver({}); }

  // Serves events until the step is reached, presses Cancel, lets the worker go on.
  void pressCancel(ui::OperationRunner& runner) {
    QElapsedTimer waited;
    // A step that never comes ends the wait after kLimitMs, and the expectation below names the
    // missing marker.
    waited.start();
    while (!reached() && waited.elapsed() < kLimitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(reached()) << "the step \"" << marker_ << "\" came";
    ASSERT_NE(runner.dialog(), nullptr);
    ASSERT_NE(runner.dialog()->cancelButton(), nullptr) << "Cancel is offered";
    // Brings the dialog's text up to date at once, so the check does not depend on when the dialog
    // refreshes itself.
    runner.dialog()->showStep();
    EXPECT_NE(runner.dialog()->stepField()->text().toStdString().find(marker_), std::string::npos)
        << "the dialog names the step";
    // Cancel comes before pressed_ is set: the worker is still held, so the request is in place
    // before the operation can get to its next step.
    runner.dialog()->cancelButton()->click();
    std::lock_guard hold(mutex_);
    pressed_ = true;
    changed_.notify_all();
  }

  // Every step named, with the frames sent before it.
  std::vector<std::pair<std::string, std::size_t>> steps() const {
    // Returns a copy made under the lock, as the worker may still be adding steps.
    std::lock_guard hold(mutex_);
    return steps_;
  }

 private:
  static constexpr int kLimitMs = 60000;
  bool reached() const {
    std::lock_guard hold(mutex_);
    return reached_;
  }

  app::DeviceWorker& worker_;
  std::function<std::size_t()> framesSent_;
  std::string marker_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  // Set on the worker thread when the marker is met, read by the test thread.
  bool reached_ = false;
  // Set by the test thread after the click; it releases the worker.
  bool pressed_ = false;
  std::vector<std::pair<std::string, std::size_t>> steps_;
};

// The page on the home-av network, with one local adapter and three remote ones whose passwords
// are already stored.
class PrivacyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scan comes first because it makes the records that the passwords are stored in.
    bench.scan();
    for (const auto& info : bench.scenario().deviceInfo())
      if (info.mac != kLocal) bench.givePassword(info.mac, info.password);
    // Drops what the setup may have raised, so that tests can count messages from zero.
    bench.ui.clear();
    // Built after the scan, as the page shows the card's network name from the start.
    page = std::make_unique<PrivacyPage>(pageServices(bench, &refreshes, runner, &results));
  }
  // The page goes first, while the runner and the bench it points to are still whole.
  void TearDown() override { page.reset(); }

  // Reads the key from the simulated device itself, not from what the database says about it.
  KeyBlock keyOf(const Mac& mac) { return bench.scenario().avDevice(mac)->nmk(); }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& m : bench.ui.messages()) out.push_back(m.text);
    return out;
  }
  // Clicks, then serves the operation's calls until it has ended.
  void apply(const QString& name, QPushButton* button, bool wait = true) {
    // With wait false the operation is left running and the caller has to serve it to its end.
    page->nameEdit()->setText(name);
    button->click();
    if (wait) runner.waitUntilDone();
  }
  // The running total of frames on card 0; CancelAtStep notes it beside each step.
  std::size_t framesSent() { return bench.network->wire().sentFrames("sim0").size(); }

  ScenarioMembership bench{"home-av"};
  app::DeviceWorker worker;
  // Declared after the worker and the bench, so it is destroyed before them; its destructor stops
  // and waits for an operation still running.
  ui::OperationRunner runner{worker, bench.ui};
  int refreshes = 0;
  std::vector<std::string> results;
  std::unique_ptr<PrivacyPage> page;
};

TEST_F(PrivacyPageTest, ShowsTheCardsNetworkAndFillsInThePublicName) {
  EXPECT_EQ(page->nameEdit()->text(), "HomePlugAV");
  EXPECT_EQ(page->defaultButton()->text(), "&Use Default (Public Network)");
  EXPECT_EQ(page->localOnlyButton()->text(), "Set &Local Device Only");
  EXPECT_EQ(page->allDevicesButton()->text(), "Set &All Devices");
  page->nameEdit()->setText("something else");
  page->defaultButton()->click();
  EXPECT_EQ(page->nameEdit()->text(), "HomePlugAV");
  EXPECT_TRUE(bench.ui.messages().empty()) << "nothing is applied";
}

TEST_F(PrivacyPageTest, NamesAreCheckedBeforeAnythingIsStored) {
  struct Case {
    QString name;
    bool applied;
    const char* refusal = nullptr;
  };
  // Three characters are too few and 24 are accepted. A control character and a letter outside
  // ASCII get the refusal about characters, while a space inside a name is fine. The N after \x01
  // is no hex digit, so the escape ends there.
  const Case cases[] = {{QString(24, 'n'), true},
                        {"abc", false, kInvalidNetworkNameText},
                        {"Bad\x01Name", false, kNetworkNameCharactersText},
                        {QString::fromUtf8("Caf\xC3\xA9 Network"), false, kNetworkNameCharactersText},
                        {"Two Words", true}};
  for (const Case& c : cases) {
    // Emptied for each case, so that exactly one message per name can be required.
    bench.ui.clear();
    apply(c.name, page->localOnlyButton());
    const std::string name = c.name.toStdString();
    // Comparing with applied checks both directions: an accepted name must be stored and a refused
    // one must not. The next line does the same for the adapter's key.
    EXPECT_EQ(bench.cardNetworkName() == name, c.applied) << name;
    EXPECT_EQ(keyOf(kLocal) == deriveNetworkMembershipKey(name), c.applied) << name;
    ASSERT_EQ(bench.ui.messages().size(), 1u) << name;
    const RecordedMessage message = bench.ui.messages()[0];
    if (c.applied) {
      EXPECT_EQ(message.text, "Local network set to '" + name + "'");
      ASSERT_FALSE(results.empty()) << name;
      EXPECT_EQ(results.back(), message.text) << "the status line says it too";
    } else {
      EXPECT_EQ(message.text, c.refusal) << name;
      EXPECT_EQ(message.caption, "Invalid Entry");
    }
  }
  // Two of the five names are accepted, the 24 letters and "Two Words", hence two refreshes and
  // two results.
  EXPECT_EQ(refreshes, 2) << "one network-change refresh per applied name";
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0) << "scanning is on again";
}

TEST_F(PrivacyPageTest, CancelKeepsTheNameButSetsNothing) {
  // Queued before the click, because the prompt is answered while the click is being handled.
  bench.ui.queueAnswer(MessageAnswer::Cancel);
  apply("Corvane Porch", page->allDevicesButton());
  EXPECT_FALSE(page->operationRunning());
  // Cancel at the prompt refuses the change to the devices, not the name: the card stores it and
  // the record is marked pending, while all the adapters keep the public key.
  EXPECT_EQ(bench.cardNetworkName(), "Corvane Porch");
  EXPECT_TRUE(bench.discovery.recordNetworkPending());
  for (const auto& info : bench.scenario().deviceInfo()) EXPECT_EQ(keyOf(info.mac), kPublicKey);
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].caption, "Network Name Setting ");
  EXPECT_EQ(bench.ui.messages()[0].buttons, MessageButtons::OkCancel);
}

TEST_F(PrivacyPageTest, SetAllDevicesRunsOnTheWorkerAndRefusesASecondOperation) {
  // The worker waits for the lock this thread holds, so it is certain to be busy.
  std::unique_lock hold(bench.lock);
  // Waiting here would never end, as the operation needs the lock this thread holds.
  apply("Corvane Porch", page->allDevicesButton(), false);
  ASSERT_TRUE(page->operationRunning());
  // Each of these two clicks is refused with its own message, which is why the in-progress text
  // appears twice below.
  page->localOnlyButton()->click();
  page->allDevicesButton()->click();
  EXPECT_EQ(bench.cardNetworkName(), "HomePlugAV") << "the worker stores the name, once it has the lock";
  // Released before waiting, so that the operation can finish.
  hold.unlock();
  runner.waitUntilDone();

  const KeyBlock newKey = deriveNetworkMembershipKey("Corvane Porch");
  for (const auto& info : bench.scenario().deviceInfo()) EXPECT_EQ(keyOf(info.mac), newKey) << formatMac(info.mac);
  // The prompt comes first, answered before the operation starts, then the two refusals, and last
  // the worker's report.
  EXPECT_EQ(texts(), (std::vector<std::string>{kSetAllDevicesPromptText, kInProgress, kInProgress,
                                               "All Devices are successfully added to the network."}));
  for (const auto& info : bench.scenario().deviceInfo()) {
    // The local adapter is skipped: the record check is for the remote devices.
    if (info.mac == kLocal) continue;
    const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(info.mac));
    EXPECT_EQ(discovery::fixedText(record->recordNetworkName), "Corvane Porch");
  }
  EXPECT_EQ(bench.ui.busyDepth(), 0);
  // The four are the three remote devices and the local one.
  EXPECT_EQ(results, std::vector<std::string>{"Network name \"Corvane Porch\" set on 4 of 4 devices"});
}

// Cancel while the first remote device takes the name: it joins, the others
// are not tried, the local device follows the new name, and the report says so.
TEST_F(PrivacyPageTest, SetAllDevicesCancelledAfterTheFirstDeviceReportsWhatItDid) {
  // The marker is met when the first of the three remote devices is about to be set, so Cancel
  // arrives during that device's turn.
  CancelAtStep cancel(worker, [this] { return framesSent(); }, "(1 of 3)");
  // Does not wait, because this thread has to press Cancel while the worker is held.
  apply("Corvane Porch", page->allDevicesButton(), false);
  cancel.pressCancel(runner);
  runner.waitUntilDone();

  const KeyBlock newKey = deriveNetworkMembershipKey("Corvane Porch");
  EXPECT_EQ(keyOf(kLocal), newKey) << "the local device stays with the device that joined";
  std::vector<std::string> joined;
  std::vector<std::string> untouched;
  for (const auto& info : bench.scenario().deviceInfo()) {
    if (info.mac == kLocal) continue;
    const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(info.mac));
    ASSERT_NE(record, nullptr);
    // Rebuilds the label used in the report, the record's name followed by the address in
    // brackets.
    const std::string label = std::string(discovery::fixedText(record->recordName)) + " (" + formatMac(info.mac) + ")";
    const bool onNew = keyOf(info.mac) == newKey;
    // A device has either the new key or the old one; a third key would mean a half-finished
    // change.
    EXPECT_TRUE(onNew || keyOf(info.mac) == kPublicKey) << label;
    (onNew ? joined : untouched).push_back(label);
    // The record must agree with the device: it carries the new name exactly when the device has
    // the new key.
    EXPECT_EQ(discovery::fixedText(record->recordNetworkName) == "Corvane Porch", onNew) << label;
  }
  ASSERT_EQ(joined.size(), 1u) << "only the first device was set";
  ASSERT_EQ(untouched.size(), 2u);
  const auto messages = texts();
  ASSERT_EQ(messages.size(), 2u);
  // The untried devices are expected in the scenario's order, the order in which the loop above
  // collected them.
  EXPECT_EQ(messages[1], "Setting the network name was cancelled.\nJoined the network: " + joined[0] +
                             "\nCould not be added: -\nNot tried: " + untouched[0] + ", " + untouched[1]);
  // Two of four are the local device and the one that joined; the other two are the untried ones.
  EXPECT_EQ(results, std::vector<std::string>{
                         "Setting the network name \"Corvane Porch\" was cancelled: 2 of 4 devices on the network, "
                         "2 not tried"});
  // The steps named: the first device, then the local device; no second device.
  const auto steps = cancel.steps();
  for (const auto& [step, frames] : steps) EXPECT_EQ(step.find("(2 of 3)"), std::string::npos) << step;
  // The loop above passes on an empty list, so make sure that steps were noted at all.
  ASSERT_FALSE(steps.empty());
}

// The scan's ticks hold the device lock now and then, on the worker: a
// command pressed meanwhile is not refused, it runs once the lock is free.
TEST_F(PrivacyPageTest, ALockHeldByTheScanDelaysTheCommandAndRefusesNothing) {
  std::promise<void> locked;
  std::promise<void> release;
  // A separate thread plays the scan's part, since the lock must be held by someone other than the
  // thread that clicks.
  std::thread holder([&] {
    std::lock_guard held(bench.lock);
    locked.set_value();
    release.get_future().wait();
  });
  // Without this the click could come before the lock is taken, and the test would prove nothing.
  locked.get_future().wait();
  apply("Corvane Attic", page->localOnlyButton(), false);
  EXPECT_TRUE(texts().empty()) << "nothing refused while only the lock is held";
  EXPECT_EQ(keyOf(kLocal), kPublicKey) << "nothing sent before the lock is free";
  // Lets the holder drop the lock; only then can the waiting command go on.
  release.set_value();
  holder.join();
  runner.waitUntilDone();
  EXPECT_EQ(texts(), std::vector<std::string>{"Local network set to 'Corvane Attic'"});
  EXPECT_EQ(keyOf(kLocal), deriveNetworkMembershipKey("Corvane Attic"));
}

// HomePlug 1.0: the dialogs and the public name that needs a Turbo device.
class Hp1Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.addCard(hp1Adapter(kHp1Local, false, "HPLC-LOCL-PASS-0001", "HomePlug"));
    bench.addRemote(remote);
    bench.scan();
    bench.ui.clear();
  }
  // The callbacks capture this, so a dialog made from these services must not outlive the fixture.
  DeviceDialogServices services() {
    DeviceDialogServices s;
    s.flow = &bench.flow;
    s.setAutoScan = [this](bool on) { return bench.autoScan.setAutoScan(on); };
    s.showStoredPassword = [this](const std::string& stored) { shown = stored; };
    s.clearDeviceList = [this] { ++cleared; };
    s.refreshDeviceList = [this] { ++refreshed; };
    s.runner = &runner;
    s.tellResult = [this](const std::string& result) { results.push_back(result); };
    return s;
  }

  WireMembership bench;
  // The fixture shares the device with the bench, so a test can read its keys after an operation.
  std::shared_ptr<sim::Hp1Device> remote = hp1Adapter(kHp1Remote, false, "HPLC-RMTE-PASS-0002", "HomePlug");
  app::DeviceWorker worker;
  ui::OperationRunner runner{worker, bench.ui};
  std::string shown;
  int cleared = 0;
  int refreshed = 0;
  std::vector<std::string> results;
};

TEST_F(Hp1Dialogs, UseDefaultWithoutATurboDeviceAsksToClickAgain) {
  int refreshes = 0;
  // A page of its own on this bench, without a place for results.
  PrivacyPage page(pageServices(bench, &refreshes, runner));
  page.nameEdit()->setText("Attic Net");
  page.defaultButton()->click();
  runner.waitUntilDone();
  EXPECT_EQ(page.nameEdit()->text(), "Attic Net") << "the name box holds only names";
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].text, kScanningDefaultNameText);
}

TEST_F(Hp1Dialogs, SetDevicePasswordShowsItWithoutItsMarkAndChecksIt) {
  const int index = bench.database.findRecordByMac(kHp1Remote);
  // A stored password may carry a mark in front; CHECK stands for one not yet verified.
  bench.givePassword(kHp1Remote, "CHECK hplcrmtepass0002");
  PasswordDialog dialog(services(), {"Den", formatMac(kHp1Remote)}, index);
  EXPECT_NE(bench.autoScan.autoScanOff(), 0) << "scanning pauses while the dialog is open";
  EXPECT_EQ(dialog.deviceField()->text().toStdString(), "Den  (" + formatMac(kHp1Remote) + ")");
  EXPECT_EQ(dialog.passwordEdit()->text(), "hplcrmtepass0002");
  EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
  // The mark is removed by work handed to the worker, so the record can be read only when the
  // worker is idle.
  runner.worker().waitIdle();  // the record loses its mark on the worker
  EXPECT_EQ(bench.storedPassword(kHp1Remote), "hplcrmtepass0002");

  dialog.submit();
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << "closed before the check runs";
  EXPECT_TRUE(runner.running());
  runner.waitUntilDone();
  // The entry hplcrmtepass0002 worked in upper case with a dash after every four characters, and
  // that form replaces the typed one.
  EXPECT_EQ(bench.storedPassword(kHp1Remote), "HPLC-RMTE-PASS-0002") << "the form that worked";
  EXPECT_EQ(shown, "HPLC-RMTE-PASS-0002");
  EXPECT_EQ(results, std::vector<std::string>{"Password of " + formatMac(kHp1Remote) + " verified"});
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
  // The check leaves the remote device on the network it was on.
  EXPECT_EQ(remote->slotKey(1), hp1KeyOf("HomePlug"));
}

TEST_F(Hp1Dialogs, SetDevicePasswordNeedsASelectedDevice) {
  // Neither call opens a dialog: the first has no selection, the second an address without a
  // record. Both return 0 and ask for a selection.
  EXPECT_EQ(PasswordDialog::run(services(), std::nullopt, nullptr), 0);
  EXPECT_EQ(PasswordDialog::run(services(), SelectedDevice{"Nobody", "00:11:22:33:44:55"}, nullptr), 0);
  ASSERT_EQ(bench.ui.messages().size(), 2u);
  EXPECT_EQ(bench.ui.messages()[0].text, "Please select a device first by clicking on it.");
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
}

TEST_F(Hp1Dialogs, AddDeviceStaysOpenUntilItsEntriesPassThenAdds) {
  // Attached after the setup's scan and on another network, so the database does not know it when
  // the dialog opens.
  auto stranger = hp1Adapter(kHp1Stranger, false, "HPLC-STRN-PASS-0003", "Next Door");
  bench.addRemote(stranger);
  AddDeviceDialog dialog(services());
  EXPECT_EQ(dialog.nameEdit()->text(), "Name");
  EXPECT_EQ(dialog.passwordEdit()->text(), "") << "nothing looks stored";
  dialog.nameEdit()->setText("Study");
  // The empty password stops this attempt with a message; the dialog stays usable and the same
  // object is submitted again below.
  dialog.submit();
  EXPECT_EQ(bench.ui.messages().back().text, "Please enter a Password.");
  EXPECT_FALSE(dialog.added());

  dialog.passwordEdit()->setText("HPLC-STRN-PASS-0003");
  dialog.submit();
  runner.waitUntilDone();
  EXPECT_TRUE(dialog.added());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The stranger has left "Next Door" and holds the key of the local network.
  EXPECT_EQ(stranger->slotKey(1), hp1KeyOf("HomePlug"));
  // The lookup returns 0 when there is no such record.
  EXPECT_NE(bench.database.findRecordByName("Study"), 0);
  EXPECT_EQ(bench.ui.messages().back().text, "Device was added to your network.");
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
  EXPECT_EQ(results, std::vector<std::string>{"\"Study\" added to the network"});
}

// While an operation runs, OK in either dialog is refused and the dialog stays open.
TEST_F(Hp1Dialogs, OkIsRefusedWhileAnotherOperationRuns) {
  std::promise<void> release;
  // A shared future can be copied into the operation, which a promise or a plain future cannot.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(runner.start({"Set All Devices", false, nullptr}, [released](app::OperationControl&) { released.wait(); }));
  PasswordDialog password(services(), {"Den", formatMac(kHp1Remote)}, bench.database.findRecordByMac(kHp1Remote));
  password.passwordEdit()->setText("HPLC-RMTE-PASS-0002");
  password.submit();
  AddDeviceDialog add(services());
  add.nameEdit()->setText("Study");
  add.passwordEdit()->setText("HPLC-STRN-PASS-0003");
  add.submit();
  // Both refusals have happened by now; the first operation may end.
  release.set_value();
  runner.waitUntilDone();

  EXPECT_NE(password.result(), QDialog::Accepted);
  EXPECT_NE(add.result(), QDialog::Accepted);
  // One refusal per dialog, and none from the operation itself.
  ASSERT_EQ(bench.ui.messages().size(), 2u);
  for (const auto& message : bench.ui.messages()) {
    EXPECT_EQ(message.text, kInProgress);
    EXPECT_EQ(message.caption, kCaptionAttention);
  }
  EXPECT_EQ(bench.storedPassword(kHp1Remote), "") << "nothing was stored";
  EXPECT_EQ(bench.database.findRecordByName("Study"), 0);
}

// A wrong Turbo password costs three forms; Cancel while the first runs
// stops after it: nothing more goes out, the adapters stay on their network.
TEST(TurboPasswordCancel, StopsAfterTheFirstFormWithTheLocalDeviceOnItsNetwork) {
  struct Run {
    std::vector<std::pair<std::string, std::size_t>> steps;
    std::size_t framesAtEnd = 0;
    std::vector<std::string> results;
  };
  // The 16 letters become wrngpasswordxxxx, WRNGPASSWORDXXXX and WRNG-PASS-WORD-XXXX, none of
  // which is the device's password.
  constexpr char kWrong[] = "wrngpasswordxxxx";  // three forms: as typed, upper case, with dashes
  // Runs one password check from start to end. Bench and adapters come from the caller because
  // they are examined afterwards, while worker and runner end with the call.
  auto check = [&](bool cancel, std::shared_ptr<sim::Hp1Device>& local, std::shared_ptr<sim::Hp1Device>& remote,
                   WireMembership& bench) {
    bench.addCard(local);
    bench.addRemote(remote);
    bench.scan();
    bench.ui.clear();
    app::DeviceWorker worker;
    ui::OperationRunner runner(worker, bench.ui);
    Run run;
    auto sent = [&bench] { return bench.wire.sentFrames("sim0").size(); };
    // The full run passes an empty marker, so it records the steps without stopping the worker.
    CancelAtStep at(worker, sent, cancel ? "(form 1 of 3)" : "");
    DeviceDialogServices services;
    services.flow = &bench.flow;
    services.runner = &runner;
    services.tellResult = [&run](const std::string& result) { run.results.push_back(result); };
    PasswordDialog dialog(services, {"Den", formatMac(kHp1Remote)}, bench.database.findRecordByMac(kHp1Remote));
    dialog.passwordEdit()->setText(kWrong);
    dialog.submit();
    if (cancel) at.pressCancel(runner);
    runner.waitUntilDone();
    // Read after the operation has ended, so both the steps and the frame total are final.
    run.steps = at.steps();
    run.framesAtEnd = sent();
    return run;
  };
  // Gives the frames sent before the first step that contains the marker, or nothing if no such
  // step was named. The difference between two steps is thus the number of frames sent in between.
  auto stepAt = [](const Run& run, const std::string& marker) -> std::optional<std::size_t> {
    for (const auto& [step, frames] : run.steps)
      if (step.find(marker) != std::string::npos) return frames;
    return std::nullopt;
  };

  // The uncancelled run is the yardstick: it shows how many frames one form takes, and it must be
  // set up just like the cancelled one.
  WireMembership fullBench;
  auto fullLocal = hp1Adapter(kHp1Local, true, "HPLC-LOCL-PASS-0001", "HomePlug");
  auto fullRemote = hp1Adapter(kHp1Remote, true, "HPLC-RMTE-PASS-0002", "HomePlug");
  const Run full = check(false, fullLocal, fullRemote, fullBench);
  const auto firstForm = stepAt(full, "(form 1 of 3)");
  const auto secondForm = stepAt(full, "(form 2 of 3)");
  // Must hold before the values are used below, as an empty optional may not be dereferenced.
  ASSERT_TRUE(firstForm && secondForm && stepAt(full, "(form 3 of 3)")) << "all three forms were tried";
  // A password that failed in all three forms is kept as typed, with "Not " in front.
  EXPECT_EQ(fullBench.storedPassword(kHp1Remote), std::string("Not ") + kWrong);

  WireMembership bench;
  auto local = hp1Adapter(kHp1Local, true, "HPLC-LOCL-PASS-0001", "HomePlug");
  auto remote = hp1Adapter(kHp1Remote, true, "HPLC-RMTE-PASS-0002", "HomePlug");
  const Run cancelled = check(true, local, remote, bench);
  const auto cancelledFirst = stepAt(cancelled, "(form 1 of 3)");
  ASSERT_TRUE(cancelledFirst);
  EXPECT_FALSE(stepAt(cancelled, "(form 2 of 3)")) << "the second form was not tried";
  // If the full run had sent 10 frames before form 1 and 25 before form 2, a form would cost 15,
  // and the cancelled run must send exactly 15 after its own first step.
  EXPECT_EQ(cancelled.framesAtEnd - *cancelledFirst, *secondForm - *firstForm)
      << "after the cancel, only the first form's frames went out";
  EXPECT_EQ(local->slotKey(1), hp1KeyOf("HomePlug")) << "the local device is on its network";
  // The network's key in slot 1 is not enough: the adapter must also be sending with that slot.
  EXPECT_EQ(local->sendingSlot(), 1);
  EXPECT_EQ(remote->slotKey(1), hp1KeyOf("HomePlug"));
  EXPECT_TRUE(bench.ui.messages().empty()) << "the user cancelled: no box";
  // The mark tells a cancelled check from a failed one: "CHECK " here, "Not " in the full run.
  EXPECT_EQ(bench.storedPassword(kHp1Remote), std::string("CHECK ") + kWrong) << "not checked";
  EXPECT_EQ(cancelled.results,
            std::vector<std::string>{"Password check of " + formatMac(kHp1Remote) + " cancelled"});
}

// Scan just before Add: the Main page has cleared the table's presence and
// started over; the dialog must still name the station that joined.
TEST(AvAddDialog, ScanThenAddNamesTheStationThatJoined) {
  PrivateAv net;
  // Marks the stations as absent, then takes a single scan step, so the dialog starts from a table
  // that is still being refilled.
  discovery::clearRemotePresence(net.bench.discovery.currentNetwork());
  ASSERT_TRUE(net.bench.discovery.runFullScanStep());
  int cleared = 0;
  int refreshed = 0;
  DeviceDialogServices services;
  services.flow = &net.bench.flow;
  services.setAutoScan = [&net](bool on) { return net.bench.autoScan.setAutoScan(on); };
  services.clearDeviceList = [&cleared] { ++cleared; };
  services.refreshDeviceList = [&refreshed] { ++refreshed; };
  app::DeviceWorker worker;
  ui::OperationRunner runner(worker, net.bench.ui);
  // Filled in last because the runner needs the worker, but before the dialog is given the
  // services.
  services.runner = &runner;
  AddDeviceDialog dialog(services);
  dialog.nameEdit()->setText("Garage");
  dialog.passwordEdit()->setText(PrivateAv::kNewPassword);
  dialog.submit();
  runner.waitUntilDone();

  EXPECT_TRUE(dialog.added());
  EXPECT_EQ(net.texts(), std::vector<std::string>{"Device was added to your network."});
  EXPECT_EQ(net.newcomer->nmk(), net.kPrivateKey);
  // Name and address must lead to the same record, so the name did not land on another station.
  EXPECT_EQ(net.bench.database.findRecordByName("Garage"), net.bench.database.findRecordByMac(kAvNewcomer));
  EXPECT_EQ(net.password(kAvNewcomer), PrivateAv::kNewPassword);
  // The existing member must not receive the password meant for the newcomer.
  EXPECT_EQ(net.password(kAvMember), "");
  EXPECT_EQ(cleared, 1) << "a record now carries the name: the list is rebuilt";
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
}  // namespace corvane::security::testing

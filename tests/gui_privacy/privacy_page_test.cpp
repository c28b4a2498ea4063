// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy page and the two device-password dialogs, offscreen, on the
// simulated wire: what the buttons do to the simulated adapters, what they
// refuse, and that the worker of "Set All Devices" never meets a second
// command.
#include <gtest/gtest.h>

// Before Qt: the simulator's headers use the word Qt takes for its slots.
#include "key_setting/membership_bench.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "security/add_device_dialog.h"
#include "security/password_rules.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "support/qt_environment.h"

namespace corvane::security::testing {
namespace {

// The local adapter of the home-av scenario. SetUp gives every other adapter a password but not
// this one, and the tests read its key to see what a click did to the card itself.
const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kHp1Local{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x01};
const Mac kHp1Remote{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x02};
const Mac kHp1Stranger{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x03};
// The key the home-av stations hold before a test applies a name. The tests where nothing may
// change compare against it, so it has to be derived from the same name the scenario starts with.
const KeyBlock kPublicKey = deriveNetworkMembershipKey("HomePlugAV");
constexpr char kInProgress[] = "Another operation is in progress. Please wait until it has finished.";

// The variable exists for its initializer: that runs before main, so the environment is registered
// before the tests run. googletest takes ownership of the object, which is why nothing here
// deletes it.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Takes either bench, as it needs just the members keys, database, ui and autoScan. The services
// point into the bench and at the counter, so both must outlive the page that receives them.
template <typename Bench>
PrivacyPageServices pageServices(Bench& bench, int* refreshes) {
  PrivacyPageServices services;
  services.keys = &bench.keys;
  services.database = &bench.database;
  services.ui = &bench.ui;
  services.setAutoScan = [&bench](bool on) { return bench.autoScan.setAutoScan(on); };
  services.networkChangeRefresh = [refreshes] { ++*refreshes; };
  return services;
}

class PrivacyPageTest : public ::testing::Test {
 protected:
  // Passwords are given after the scan and the page is built last, because it reads the card's
  // network name when it is made. Messages of the set-up are dropped so that a test can count its
  // own from zero.
  void SetUp() override {
    bench.scan();
    for (const auto& info : bench.scenario().deviceInfo())
      if (info.mac != kLocal) bench.givePassword(info.mac, info.password);
    bench.ui.clear();
    page = std::make_unique<PrivacyPage>(pageServices(bench, &refreshes));
  }
  // The page goes while the bench and the counter its services point to still exist. The member
  // order would give the same result, since page is declared last.
  void TearDown() override { page.reset(); }

  // Reads the key from the simulated adapter, not from the database, so a test sees what reached
  // the device.
  KeyBlock keyOf(const Mac& mac) { return bench.scenario().avDevice(mac)->nmk(); }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& m : bench.ui.messages()) out.push_back(m.text);
    return out;
  }
  // The click runs the button's handler before it returns. For "Set All Devices" that may leave
  // the worker running, so a test that wants the final state must call waitForWorker afterwards.
  void apply(const QString& name, QPushButton* button) {
    page->nameEdit()->setText(name);
    button->click();
  }

  ScenarioMembership bench{"home-av"};
  int refreshes = 0;
  std::unique_ptr<PrivacyPage> page;
};

// Another text is typed before the default button is clicked, so the public name seen afterwards
// must come from the click and not from the page's construction.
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

// The card's name and the adapter's key must both follow an accepted name and both differ from a
// refused one. After 24 times 'n' is applied, the three refusals leave that name in place until
// "Two Words" replaces it.
TEST_F(PrivacyPageTest, NamesAreCheckedBeforeAnythingIsStored) {
  struct Case {
    QString name;
    bool applied;
    const char* refusal = nullptr;
  };
  // The hex escapes end where the next character is no hex digit: \x01 stops before the N of
  // "Name", and \xA9 stops before the space. Changing the letter behind an escape can therefore
  // change the byte it yields.
  const Case cases[] = {{QString(24, 'n'), true},
                        {"abc", false, kInvalidNetworkNameText},
                        {"Bad\x01Name", false, kNetworkNameCharactersText},
                        {QString::fromUtf8("Caf\xC3\xA9 Network"), false, kNetworkNameCharactersText},
                        {"Two Words", true}};
  for (const Case& c : cases) {
    bench.ui.clear();
    apply(c.name, page->localOnlyButton());
    const std::string name = c.name.toStdString();
    EXPECT_EQ(bench.cardNetworkName() == name, c.applied) << name;
    EXPECT_EQ(keyOf(kLocal) == deriveNetworkMembershipKey(name), c.applied) << name;
    // An assertion that ends the test, because the next line reads element 0. The list is cleared
    // for each case, so one message means one reaction to this name.
    ASSERT_EQ(bench.ui.messages().size(), 1u) << name;
    const RecordedMessage message = bench.ui.messages()[0];
    if (c.applied) {
      EXPECT_EQ(message.text, "Local network set to '" + name + "'");
    } else {
      EXPECT_EQ(message.text, c.refusal) << name;
      EXPECT_EQ(message.caption, "Invalid Entry");
    }
  }
  // The two applied names are the 24 letters and "Two Words". A refresh after a refusal would
  // raise the count above 2.
  EXPECT_EQ(refreshes, 2) << "one network-change refresh per applied name";
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0) << "scanning is on again";
}

TEST_F(PrivacyPageTest, CancelKeepsTheNameButSetsNothing) {
  // The answer has to be queued before the click, since the question is asked and answered while
  // the click is still running.
  bench.ui.queueAnswer(MessageAnswer::Cancel);
  apply("Corvane Porch", page->allDevicesButton());
  EXPECT_FALSE(page->workerRunning());
  EXPECT_EQ(bench.cardNetworkName(), "Corvane Porch");
  EXPECT_TRUE(bench.discovery.recordNetworkPending());
  // The loop includes the local adapter: although the card already carries the new name, its own
  // key is still the public one.
  for (const auto& info : bench.scenario().deviceInfo()) EXPECT_EQ(keyOf(info.mac), kPublicKey);
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].caption, "Network Name Setting ");
  EXPECT_EQ(bench.ui.messages()[0].buttons, MessageButtons::OkCancel);
}

TEST_F(PrivacyPageTest, SetAllDevicesRunsOnItsWorkerAndRefusesASecondCommand) {
  // The worker waits for the lock this thread holds, so it is certain to be busy.
  std::unique_lock hold(bench.lock);
  // This click starts the worker, which then waits for the held lock. The two clicks after it are
  // sure to arrive during the operation, and each adds one refusal.
  apply("Corvane Porch", page->allDevicesButton());
  ASSERT_TRUE(page->workerRunning());
  page->localOnlyButton()->click();
  page->allDevicesButton()->click();
  // Must come before waitForWorker. Otherwise the worker would wait for the lock and this thread
  // for the worker, and neither would go on.
  hold.unlock();
  page->waitForWorker();
  // Runs the events still queued for this thread once the worker has ended, so the checks below
  // see the result message and the updated records.
  QCoreApplication::processEvents();

  const KeyBlock newKey = deriveNetworkMembershipKey("Corvane Porch");
  for (const auto& info : bench.scenario().deviceInfo()) EXPECT_EQ(keyOf(info.mac), newKey) << formatMac(info.mac);
  EXPECT_EQ(texts(), (std::vector<std::string>{kSetAllDevicesPromptText, kInProgress, kInProgress,
                                               "All Devices are successfully added to the network."}));
  for (const auto& info : bench.scenario().deviceInfo()) {
    // The local adapter is passed over because this check is about the table's records of remote
    // stations. Its key was already compared in the loop above.
    if (info.mac == kLocal) continue;
    const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(info.mac));
    EXPECT_EQ(discovery::fixedText(record->recordNetworkName), "Corvane Porch") << "handed back to this thread";
  }
  // Zero means that every start of the busy display was matched by an end, on the refused clicks
  // too.
  EXPECT_EQ(bench.ui.busyDepth(), 0);
}

// Two promises fix the order of the threads: the click comes after the holder has the lock and
// before it gives it up. Without the first one the click could win the race and apply the name.
TEST_F(PrivacyPageTest, ALockHeldElsewhereRefusesTheButtons) {
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    std::lock_guard held(bench.lock);
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  apply("Corvane Attic", page->localOnlyButton());
  release.set_value();
  holder.join();
  EXPECT_EQ(texts(), std::vector<std::string>{kInProgress});
  EXPECT_EQ(bench.ui.messages()[0].caption, "Attention!");
  EXPECT_EQ(bench.cardNetworkName(), "HomePlugAV");
  EXPECT_EQ(keyOf(kLocal), kPublicKey);
}

// HomePlug 1.0: the dialogs and the public name that needs a Turbo device.
class Hp1Dialogs : public ::testing::Test {
 protected:
  // The remote adapter is put on the wire before the scan, so the table has a record of it when a
  // test looks up its MAC.
  void SetUp() override {
    bench.addCard(hp1Adapter(kHp1Local, false, "HPLC-LOCL-PASS-0001", "HomePlug"));
    bench.addRemote(remote);
    bench.scan();
    bench.ui.clear();
  }
  // Stands in for the Main page: the callbacks note the password shown and count the clearings and
  // refreshes of the list. They capture the fixture, so a dialog must not outlive the test.
  DeviceDialogServices services() {
    DeviceDialogServices s;
    s.flow = &bench.flow;
    s.setAutoScan = [this](bool on) { return bench.autoScan.setAutoScan(on); };
    s.showStoredPassword = [this](const std::string& stored) { shown = stored; };
    s.clearDeviceList = [this] { ++cleared; };
    s.refreshDeviceList = [this] { ++refreshed; };
    return s;
  }

  WireMembership bench;
  std::shared_ptr<sim::Hp1Device> remote = hp1Adapter(kHp1Remote, false, "HPLC-RMTE-PASS-0002", "HomePlug");
  std::string shown;
  int cleared = 0;
  int refreshed = 0;
};

TEST_F(Hp1Dialogs, UseDefaultWithoutATurboDeviceAsksToClickAgain) {
  int refreshes = 0;
  PrivacyPage page(pageServices(bench, &refreshes));
  page.nameEdit()->setText("Attic Net");
  page.defaultButton()->click();
  EXPECT_EQ(page.nameEdit()->text(), "Attic Net") << "the name box holds only names";
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].text, kScanningDefaultNameText);
}

TEST_F(Hp1Dialogs, SetDevicePasswordShowsItWithoutItsMarkAndChecksIt) {
  const int index = bench.database.findRecordByMac(kHp1Remote);
  // Stored before the dialog is built, because the constructor reads it. It also drops the mark:
  // "CHECK hplcrmtepass0002" is already stored without "CHECK " before submit, and submit then
  // replaces it with "HPLC-RMTE-PASS-0002".
  bench.givePassword(kHp1Remote, "CHECK hplcrmtepass0002");
  PasswordDialog dialog(services(), {"Den", formatMac(kHp1Remote)}, index);
  EXPECT_NE(bench.autoScan.autoScanOff(), 0) << "scanning pauses while the dialog is open";
  EXPECT_EQ(dialog.deviceField()->text().toStdString(), "Den  (" + formatMac(kHp1Remote) + ")");
  EXPECT_EQ(dialog.passwordEdit()->text(), "hplcrmtepass0002");
  EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(bench.storedPassword(kHp1Remote), "hplcrmtepass0002");

  dialog.submit();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(bench.storedPassword(kHp1Remote), "HPLC-RMTE-PASS-0002") << "the form that worked";
  EXPECT_EQ(shown, "HPLC-RMTE-PASS-0002");
  EXPECT_EQ(dialog.progressField()->text(), "Completing...");
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
  EXPECT_EQ(remote->slotKey(1), hp1KeyOf("HomePlug"));
}

// Covers both ways to have no device: no selection, and a selected MAC without a record. Each call
// returns 0 with a message, and scanning is not left paused.
TEST_F(Hp1Dialogs, SetDevicePasswordNeedsASelectedDevice) {
  EXPECT_EQ(PasswordDialog::run(services(), std::nullopt, nullptr), 0);
  EXPECT_EQ(PasswordDialog::run(services(), SelectedDevice{"Nobody", "00:11:22:33:44:55"}, nullptr), 0);
  ASSERT_EQ(bench.ui.messages().size(), 2u);
  EXPECT_EQ(bench.ui.messages()[0].text, "Please select a device first by clicking on it.");
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
}

TEST_F(Hp1Dialogs, AddDeviceStaysOpenUntilItsEntriesPassThenAdds) {
  // Joins the wire after SetUp's scan and with another network name, so the matching key in slot 1
  // at the end can come only from the add.
  auto stranger = hp1Adapter(kHp1Stranger, false, "HPLC-STRN-PASS-0003", "Next Door");
  bench.addRemote(stranger);
  AddDeviceDialog dialog(services());
  EXPECT_EQ(dialog.nameEdit()->text(), "Name");
  EXPECT_EQ(dialog.passwordEdit()->text(), "") << "nothing looks stored";
  dialog.nameEdit()->setText("Study");
  dialog.submit();
  EXPECT_EQ(bench.ui.messages().back().text, "Please enter a Password.");
  EXPECT_FALSE(dialog.added());

  dialog.passwordEdit()->setText("HPLC-STRN-PASS-0003");
  dialog.submit();
  EXPECT_TRUE(dialog.added());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(stranger->slotKey(1), hp1KeyOf("HomePlug"));
  EXPECT_NE(bench.database.findRecordByName("Study"), 0);
  EXPECT_EQ(bench.ui.messages().back().text, "Device was added to your network.");
  // One clearing and one refresh over two submits: the refused first attempt did not touch the
  // list.
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(bench.autoScan.autoScanOff(), 0);
}

// Scan just before Add: the Main page has cleared the table's presence and
// started over; the dialog must still name the station that joined.
TEST(AvAddDialog, ScanThenAddNamesTheStationThatJoined) {
  PrivateAv net;
  discovery::clearRemotePresence(net.bench.discovery.currentNetwork());
  ASSERT_TRUE(net.bench.discovery.runFullScanStep());
  int cleared = 0;
  int refreshed = 0;
  DeviceDialogServices services;
  services.flow = &net.bench.flow;
  services.setAutoScan = [&net](bool on) { return net.bench.autoScan.setAutoScan(on); };
  services.clearDeviceList = [&cleared] { ++cleared; };
  services.refreshDeviceList = [&refreshed] { ++refreshed; };
  AddDeviceDialog dialog(services);
  dialog.nameEdit()->setText("Garage");
  dialog.passwordEdit()->setText(PrivateAv::kNewPassword);
  dialog.submit();

  EXPECT_TRUE(dialog.added());
  EXPECT_EQ(net.texts(), std::vector<std::string>{"Device was added to your network."});
  EXPECT_EQ(net.newcomer->nmk(), net.kPrivateKey);
  // The name and the newcomer's MAC must lead to the same record. Together with the member's empty
  // password below, this shows that the entries were not put on the station that was there before.
  EXPECT_EQ(net.bench.database.findRecordByName("Garage"), net.bench.database.findRecordByMac(kAvNewcomer));
  EXPECT_EQ(net.password(kAvNewcomer), PrivateAv::kNewPassword);
  EXPECT_EQ(net.password(kAvMember), "");
  EXPECT_EQ(cleared, 1) << "a record now carries the name: the list is rebuilt";
  EXPECT_EQ(refreshed, 1);
}

}  // namespace
}  // namespace corvane::security::testing

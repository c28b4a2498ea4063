// SPDX-License-Identifier: GPL-3.0-or-later
// The QoS page, offscreen, over fake Toolkit programs and a simulated wire:
// the refresh after creation, the rows and boxes, Confirm, Delete and Apply
// as the user clicks them, and the page coming back from a tool that hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/session.h"
#include "link/sim_wire.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "qos/address_resolution.h"
#include "qos/qos_page.h"
#include "sim/scenario.h"
#include "support/arp_frames.h"
#include "support/fake_toolkit.h"
#include "support/qt_environment.h"

namespace corvane::qos {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// The card's address appears as bytes for the simulated wire and as text in the tools' output.
// SetUp spells it out once more in the pcapdevs listing, so a change has to be made in all of
// these places.
const Mac kCard2{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
const Mac kHost{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
constexpr char kCard2Text[] = "02:00:00:00:00:02";
constexpr char kHostText[] = "00:1A:2B:3C:4D:5E";
constexpr char kStation1[] = "00:B0:52:00:00:11";
constexpr char kRuleMac[] = "00:11:22:33:44:55";

// Builds what the fake int6kstat prints: a "Card" line, then one indented "MAC" line per station,
// with CRLF ends. An empty list gives the card line alone.
std::string statOutput(const std::vector<std::string>& stations) {
  std::string text = std::string("Card ") + kCard2Text + "\r\n";
  for (const auto& s : stations) text += "  MAC " + s + "\r\n";
  return text;
}

// The threads that sent the ARP requests the host below heard.
std::mutex arpThreadsMutex;
std::set<std::thread::id> arpThreads;

// The host 10.0.0.7 behind card 2.
class ArpHost final : public link::WireStation {
 public:
  void onFrame(const std::uint8_t* f, std::size_t n, const link::ReplyFn& send) override {
    {
      std::lock_guard hold(arpThreadsMutex);
      arpThreads.insert(std::this_thread::get_id());
    }
    const Ipv4Address host{10, 0, 0, 7};
    if (test::isArpRequestFor({f, n}, host)) send(test::arpReply(test::arpAsker({f, n}), kHost, host), 0);
  }
};

class QosPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkit_.ok());
    toolkit_.addTool("pcapdevs", " 1 00:00:00:00:00:00 sim0\r\n 2 02:00:00:00:00:02 sim1\r\n");
    toolkit_.addTool("int6kstat");
    toolkit_.setOutput("int6kstat", "-i2", statOutput({kStation1}));
    toolkit_.addTool("int6krule");
  }
  void TearDown() override {
    page_.reset();
    worker_.reset();
    session_.reset();
  }

  // A session on a wire with card 1 without an address and card 2 with one.
  void makeSession() {
    app::SessionOptions options;
    options.workingFolder = toolkit_.root();
    auto wire = std::make_unique<link::SimWire>(wireClock_);
    wire->addInterface("sim0", kZeroMac);
    wire->addInterface("sim1", kCard2);
    wire->attach("sim1", std::make_shared<ArpHost>());
    options.backend = std::move(wire);
    options.clock = std::make_unique<ManualClock>();
    session_ = std::make_unique<app::Session>(std::move(options), ui_);
    session_->resolveFolders();
    ASSERT_TRUE(session_->connectBackend());
    session_->link().enumerateCards();
  }
  // The page as its tab makes it, with the refresh after creation done.
  void showPage() {
    QosPageOptions options;
    options.toolTimeLimit = 300ms;
    options.worker = worker_.get();
    page_.reset(new QosPage(*session_, nullptr, options));
    page_->show();
    waitForTimers();
  }
  void openPage() {
    makeSession();
    showPage();
  }

  // The page does its work from timers, so the event loop has to run until none is pending. The
  // 20-second limit turns a page that never settles into a failed assertion instead of an endless
  // test.
  void waitForTimers() {
    QElapsedTimer waited;
    waited.start();
    while (page_->timerPending() && waited.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(page_->timerPending());
  }

  template <typename T>
  T* child(const char* name) const {
    T* widget = page_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Clicks a button the user can reach.
  void click(const char* name) {
    auto* button = child<QAbstractButton>(name);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    button->click();
  }
  QStringList row(const char* list, int index) const {
    QTreeWidgetItem* item = child<QTreeWidget>(list)->topLevelItem(index);
    QStringList texts;
    if (item)
      for (int c = 0; c < item->columnCount(); ++c) texts << item->text(c);
    return texts;
  }
  // Edit mode, an address and a priority, Confirm.
  void confirmRule(const char* box, const QString& address, const QString& priorityName) {
    click("addModifyButton");
    child<QLineEdit>(box)->setText(address);
    auto* priority = child<QComboBox>("priorityBox");
    priority->setCurrentIndex(priority->findText(priorityName));
    click("confirmButton");
    waitForTimers();  // an IP rule's address is resolved on the worker
  }
  void apply() {
    click("applyButton");
    waitForTimers();
  }

  test::FakeToolkit toolkit_;
  ManualClock wireClock_;
  ScriptedUserInterface ui_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<app::DeviceWorker> worker_;  // null: the page's own
  std::unique_ptr<QosPage> page_;
};

TEST_F(QosPageTest, RefreshFindsCardTwoAndFillsTheLists) {
  toolkit_.setOutput("int6kstat", "-i2", statOutput({kStation1, "00:B0:52:00:00:12", "00:B0:52:00:00:13"}));
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.7=CAP3\r\n10.0.0.8=CAP7\r\n");
  openPage();
  EXPECT_EQ(page_->engine().qosAdapterIndex(), 2);
  EXPECT_EQ(page_->engine().qosStations(),
            (std::vector<std::string>{kStation1, "00:B0:52:00:00:12", "00:B0:52:00:00:13"}));
  EXPECT_EQ(child<QLabel>("hostMacText")->text(), kCard2Text);

  // The file's last rule on top, its value no code; the host behind the card resolved.
  EXPECT_EQ(row("ipList", 0), (QStringList{"10.0.0.8", "", "???"}));
  EXPECT_EQ(row("ipList", 1), (QStringList{"10.0.0.7", kHostText, "High"}));
  EXPECT_EQ(child<QLineEdit>("ipBox")->text(), "10.0.0.8");
  EXPECT_EQ(child<QComboBox>("priorityBox")->currentText(), "???");

  child<QTreeWidget>("ipList")->clearSelection();
  EXPECT_EQ(child<QLineEdit>("ipBox")->text(), "0.0.0.0");

  EXPECT_EQ(page_->pageMode(), PageMode::View);
  EXPECT_TRUE(child<QPushButton>("addModifyButton")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("applyButton")->isEnabled());
  EXPECT_FALSE(child<QProgressBar>("progressBar")->isVisible());
  EXPECT_EQ(ui_.busyDepth(), 0);
}

// The refresh's address resolution and a confirmed rule's run on the
// program's worker, not on the interface thread; Apply while another
// operation runs there is refused with the busy box and runs no tool.
TEST_F(QosPageTest, ResolutionRunsOnTheWorkerAndApplyIsRefusedWhileAnotherOperationRuns) {
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.7=CAP3\r\n");
  {
    std::lock_guard hold(arpThreadsMutex);
    arpThreads.clear();
  }
  makeSession();
  worker_ = std::make_unique<app::DeviceWorker>();
  showPage();
  EXPECT_EQ(row("ipList", 0), (QStringList{"10.0.0.7", kHostText, "High"}));
  confirmRule("ipBox", "10.0.0.7", "Low");
  EXPECT_EQ(row("ipList", 0), (QStringList{"10.0.0.7", kHostText, "Low"}));
  {
    std::lock_guard hold(arpThreadsMutex);
    EXPECT_FALSE(arpThreads.empty());
    EXPECT_EQ(arpThreads.count(std::this_thread::get_id()), 0u);
  }

  std::promise<void> running, finish;
  std::future<void> runningSeen = running.get_future();
  std::shared_future<void> finishSeen = finish.get_future().share();
  ASSERT_TRUE(worker_->startOperation("Upgrade", [&](app::OperationControl&) {
    running.set_value();
    finishSeen.wait();
  }));
  runningSeen.wait();
  toolkit_.clearCalls("int6kstat");
  apply();
  finish.set_value();
  worker_->waitIdle();
  ASSERT_EQ(ui_.messages().size(), 1u);
  EXPECT_EQ(ui_.messages()[0].text, "Another operation is in progress. Please wait until it has finished.");
  EXPECT_EQ(ui_.messages()[0].caption, "Attention!");
  EXPECT_TRUE(toolkit_.calls("int6krule").empty());
  EXPECT_TRUE(toolkit_.calls("int6kstat").empty());
  EXPECT_EQ(page_->pageMode(), PageMode::View);
  EXPECT_EQ(ui_.busyDepth(), 0);
}

// The page closed while its refresh waits on the worker: the wait cursor
// it showed goes with it, and the refresh's end finds no page.
TEST_F(QosPageTest, APageClosedWhileItsRefreshWaitsPutsTheCursorBack) {
  makeSession();
  worker_ = std::make_unique<app::DeviceWorker>();
  std::promise<void> held, release;
  std::future<void> heldSeen = held.get_future();
  std::shared_future<void> releaseSeen = release.get_future().share();
  worker_->post([&] {
    held.set_value();
    releaseSeen.wait();
  });
  heldSeen.wait();
  QosPageOptions options;
  options.worker = worker_.get();
  page_.reset(new QosPage(*session_, nullptr, options));
  QElapsedTimer waited;
  waited.start();
  while (ui_.busyDepth() == 0 && waited.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(ui_.busyDepth(), 1) << "the refresh waits behind the held worker";
  page_.reset();
  release.set_value();
  worker_->waitIdle();
  QApplication::processEvents();
  EXPECT_EQ(ui_.busyDepth(), 0);
}

TEST_F(QosPageTest, ConfirmedIpRuleIsSentWithItsStation) {
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.8=CAP7\r\n");
  openPage();
  // "High" becomes CAP3 in the command, and the address is given both as source and as
  // destination. The last argument is the one station int6kstat reported.
  confirmRule("ipBox", "10.0.0.9", "High");
  EXPECT_EQ(row("ipList", 0), (QStringList{"10.0.0.9", "", "High"}));
  EXPECT_TRUE(child<QPushButton>("applyButton")->isEnabled());
  apply();
  // The rule whose value is no code never reaches the tool.
  EXPECT_EQ(toolkit_.calls("int6krule"),
            (std::vector<Args>{{"-i2", "CAP3", "any", "IPv4SA", "is", "10.0.0.9", "IPv4DA", "is", "10.0.0.9", "add",
                                "Perm", kStation1}}));
  // The new rule is on top in the list but last in the file, as the file keeps the reverse order.
  // The CAP7 rule is not sent, yet its line survives the rewrite.
  EXPECT_EQ(toolkit_.readSetting(kIpRuleFile), "10.0.0.8=CAP7\r\n10.0.0.9=CAP3\r\n");
  EXPECT_EQ(page_->pageMode(), PageMode::View);
  EXPECT_FALSE(child<QPushButton>("applyButton")->isEnabled());
}

// A deletion leaves the list at once but is remembered past the first Apply: the second one sends
// the same Drop again, before the new rule is added.
TEST_F(QosPageTest, DeletedMacRuleIsDroppedOnEveryLaterApply) {
  toolkit_.writeSetting(kMacRuleFile, std::string(kRuleMac) + "=CAP0\r\n");
  openPage();
  click("setByMac");
  EXPECT_TRUE(child<QTreeWidget>("macList")->isVisible());
  EXPECT_EQ(child<QLineEdit>("macBox")->text(), kRuleMac);
  click("deleteButton");
  EXPECT_EQ(child<QTreeWidget>("macList")->topLevelItemCount(), 0);
  EXPECT_EQ(child<QLineEdit>("macBox")->text(), "00:00:00:00:00:00");
  apply();
  const Args drop{"-i2", "Drop", "any", "EthSA", "is", kRuleMac, "EthDA", "is", kRuleMac, "Remove", "Perm", kStation1};
  EXPECT_EQ(toolkit_.calls("int6krule"), std::vector<Args>{drop});

  confirmRule("macBox", "00:11:22:33:44:66", "Low");
  // Cleared between Confirm and Apply, so the comparison below sees just the second round: the
  // repeated Drop first, then the add for the new address with "Low" as CAP0.
  toolkit_.clearCalls("int6krule");
  apply();
  const Args add{"-i2", "CAP0", "any", "EthSA", "is", "00:11:22:33:44:66", "EthDA", "is", "00:11:22:33:44:66",
                 "add", "Perm", kStation1};
  EXPECT_EQ(toolkit_.calls("int6krule"), (std::vector<Args>{drop, add}));
  EXPECT_EQ(toolkit_.readSetting(kMacRuleFile), "00:11:22:33:44:66=CAP0\r\n");
}

TEST_F(QosPageTest, ToolThatNeverEndsIsKilledAndThePageComesBack) {
  toolkit_.setHangs("int6krule");
  openPage();
  confirmRule("ipBox", "10.0.0.9", "Normal");
  apply();
  // The call is recorded although the tool is killed at the time limit, and one entry shows that
  // it was not started again.
  EXPECT_EQ(toolkit_.calls("int6krule").size(), 1u);
  EXPECT_EQ(page_->pageMode(), PageMode::View);
  EXPECT_TRUE(child<QPushButton>("addModifyButton")->isEnabled());
  EXPECT_FALSE(child<QProgressBar>("progressBar")->isVisible());
}

TEST_F(QosPageTest, PcapdevsThatNeverEndsLeavesNoCard) {
  toolkit_.setHangs("pcapdevs");
  openPage();
  // Index 0 means that no card was found. The page returns to View mode but keeps editing and the
  // MAC choice disabled.
  EXPECT_EQ(page_->engine().qosAdapterIndex(), 0);
  EXPECT_EQ(page_->pageMode(), PageMode::View);
  EXPECT_FALSE(child<QPushButton>("addModifyButton")->isEnabled());
  EXPECT_FALSE(child<QRadioButton>("setByMac")->isEnabled());
}

TEST_F(QosPageTest, WithoutTheRuleToolApplySaysSo) {
  toolkit_.removeTool("int6krule");
  openPage();
  confirmRule("ipBox", "10.0.0.9", "Normal");
  // The refresh after creation has already run int6kstat. With those calls dropped, an empty list
  // after Apply shows that it stopped before asking for stations.
  toolkit_.clearCalls("int6kstat");
  apply();
  EXPECT_TRUE(toolkit_.calls("int6kstat").empty());
  EXPECT_EQ(child<QLabel>("statusText")->text(), kRuleToolMissingText);
  EXPECT_TRUE(child<QPushButton>("applyButton")->isEnabled());
  // The rule is written to the file even though nothing could be sent, with "Normal" as CAP1.
  // Apply stays enabled for another try.
  EXPECT_EQ(toolkit_.readSetting(kIpRuleFile), "10.0.0.9=CAP1\r\n");
}

TEST_F(QosPageTest, BusyDeviceLockIsReportedAndLeavesTheMacColumnEmpty) {
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.7=CAP2\r\n");
  makeSession();
  // A worker holds the lock through the refresh after creation.
  std::atomic<bool> held{false}, release{false};
  // The lock is taken on another thread and kept until showPage has finished the whole refresh.
  // The wait for held makes sure the page does not start before the lock is taken.
  std::thread worker([&] {
    std::lock_guard lock(session_->deviceLock());
    held = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (!held) std::this_thread::sleep_for(1ms);
  showPage();
  release = true;
  worker.join();
  EXPECT_EQ(row("ipList", 0), (QStringList{"10.0.0.7", "", "Medium"}));
  const auto messages = ui_.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Another operation is in progress. Please wait until it has finished.");
  EXPECT_EQ(messages[0].caption, "Attention!");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
}

// The demo network: the built stand-ins, on the simulated network the
// session runs on, find the card with the HomePlug AV adapter.
TEST(QosPageOnDemoNetwork, StandinsFindTheAvCardAndItsStations) {
  const std::string built = std::string(CORVANE_BINARY_DIR) + "/Toolkit/";
  if (!std::filesystem::exists(built + "int6kstat")) GTEST_SKIP() << "stand-ins not built";
  test::FakeToolkit toolkit;
  ASSERT_TRUE(toolkit.ok());
  // Each script names the same scenario the session simulates, so the tools and the session see
  // the same cards. exec hands the shell's process to the program, and "$@" passes the arguments
  // on unchanged.
  for (const char* tool : {"pcapdevs", "int6kstat"})
    toolkit.addScript(tool, std::string("CORVANE_SIMULATE=two-cards exec ") + built + tool + " \"$@\"");
  ScriptedUserInterface ui;
  app::SessionOptions options;
  options.workingFolder = toolkit.root();
  options.simulateScenario = "two-cards";
  options.simulatorFactory = sim::makeSimulatedBackend;
  app::Session session(std::move(options), ui);
  session.resolveFolders();
  ASSERT_TRUE(session.connectBackend());
  session.openCardsAndCheckPermission();
  // Declared after the session, so it is destroyed before it. The page is never shown, which is
  // why the last check asks whether the button is enabled and not whether it is visible.
  QosPage page(session);
  QElapsedTimer waited;
  waited.start();
  while (page.timerPending() && waited.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(page.engine().qosAdapterIndex(), 2);
  EXPECT_EQ(page.engine().qosCardMacText(), "02:43:56:53:00:02");
  EXPECT_EQ(page.engine().qosStations().size(), 2u);
  EXPECT_TRUE(page.findChild<QPushButton*>("addModifyButton")->isEnabled());
}

}  // namespace
}  // namespace corvane::qos

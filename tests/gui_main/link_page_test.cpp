// The Link page on the simulated home network: the tone maps it plots and
// the rates and counters it shows for a station, read on the device worker;
// Cancel of a reading; its refusal while another operation runs or holds the
// device lock; the plot saved as PNG. And a station restarted from afar leaving the lists and
// coming back under its name. Restart and Factory Settings from the page.
#include <gtest/gtest.h>

#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTranslator>
#include <QTreeWidget>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "diagnostics/link_page.h"
#include "ui/translation.h"
#include "main_page_bench.h"
#include "upgrade/adapter_care.h"
#include "security/keys.h"
#include "sim/av_device.h"

namespace corvane::test {
namespace {

const Mac kStation{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};  // 132 Mbit/s out, 120 back

class LinkPageTest : public ::testing::Test {
 protected:
  // Derived fixtures pass another scenario. The bench runs two full steps before the page is
  // built, so the network has been scanned by the time the page lists its stations.
  explicit LinkPageTest(const char* scenario = "home-av") : bench(folder, scenario) {
    bench.fullSteps(2);
    page = std::make_unique<diagnostics::LinkPage>(diagnostics::LinkPageContext{
        bench.core->layer, bench.core->discovery, [this] { return bench.page().snapshot(); },
        bench.session->deviceLock(), bench.ui,
        QString::fromStdString(folder.path()), bench.core->worker});
    page->show();
    page->onActivated();
  }
  // The page uses the bench's worker, discovery and device lock, so it has to go while the bench
  // still exists.
  ~LinkPageTest() override { page.reset(); }

  void choose(const Mac& station) {
    // Entries carry the address text as their data. An unknown address gives index -1, which
    // leaves the box with no station chosen.
    page->stations()->setCurrentIndex(page->stations()->findData(QString::fromStdString(formatMac(station))));
  }
  // Serves the page's queued calls until its reading has been shown (a
  // generous real-time bound keeps a broken worker from hanging the suite).
  bool waitForReading() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (page->reading() && std::chrono::steady_clock::now() < end) {
      // The worker's results reach the page through this thread's event loop; sleeping alone would
      // never let the reading finish.
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more pass delivers calls that were still queued when reading() turned false, so labels
    // and signals are up to date for the checks.
    QCoreApplication::processEvents();
    return !page->reading();
  }

  TempDir folder;
  MainPageBench bench;
  std::unique_ptr<diagnostics::LinkPage> page;
};

TEST_F(LinkPageTest, RefreshPlotsBothToneMapsWithTheScenariosRatesAndTheCounters) {
  ASSERT_EQ(page->stations()->count(), 3);
  choose(kStation);
  page->refresh();
  // This check does not race with the worker: even a finished reading is shown only once this
  // thread processes events, which has not happened yet.
  EXPECT_FALSE(page->refreshButton()->isEnabled()) << "one reading at a time";
  ASSERT_TRUE(waitForReading());
  EXPECT_TRUE(page->refreshButton()->isEnabled());
  // There is one point per carrier. The 1155 points span 1154 steps, and (29.98 - 1.807) / 1154
  // gives about 0.0244 between neighbours on the x axis.
  EXPECT_EQ(page->transmitSeries()->count(), 1155);
  EXPECT_EQ(page->receiveSeries()->count(), 1155);
  EXPECT_NEAR(page->transmitSeries()->at(0).x(), 1.807, 0.001);
  EXPECT_NEAR(page->transmitSeries()->at(1154).x(), 29.98, 0.01);
  const diagnostics::LinkQuality& shown = page->shown();
  EXPECT_EQ(shown.station, kStation);
  EXPECT_NEAR(shown.transmit.rateMbps, 132, 0.5);
  EXPECT_NEAR(shown.receive.rateMbps, 120, 0.5);
  // The faster direction, 132 against 120, must also carry more bits per carrier on average;
  // swapped directions would fail here.
  EXPECT_GT(shown.transmit.averageBits, shown.receive.averageBits);
  const std::string rates = page->ratesLabel()->text().toStdString();
  EXPECT_NE(rates.find("Transmit: 132.0 Mbit/s"), std::string::npos) << rates;
  EXPECT_NE(rates.find("Receive: 120.0 Mbit/s"), std::string::npos) << rates;
  ASSERT_EQ(page->counters()->topLevelItemCount(), 5);
  // The scan's own requests to the station were bridged traffic: the counters show them.
  EXPECT_GT(page->counters()->topLevelItem(0)->text(1).toULongLong(), 0u);
  EXPECT_TRUE(bench.ui.messages().empty());

  const std::string png = folder.file("plot.png");
  ASSERT_TRUE(page->savePlot(QString::fromStdString(png)));
  const QImage image(QString::fromStdString(png));
  // The image is saved in device pixels: at a ratio of 2, a 400 x 300 view gives an 800 x 600
  // file.
  EXPECT_EQ(image.size(), page->chartView()->size() * page->chartView()->devicePixelRatio());
}

// Holds the device worker in a task of its own until released: a scan's
// tick (`asOperation` false) or another user operation.
class WorkerHold {
 public:
  WorkerHold(app::DeviceWorker& worker, bool asOperation) {
    std::future<void> held = held_.get_future();
    // The future is shared so that the lambda can be copied, as the capture by the operation's
    // lambda below does. Once started, the task waits on its own copy and no longer touches this
    // object, which may therefore be destroyed before the task ends.
    auto hold = [this, released = release_.get_future().share()] {
      held_.set_value();
      released.wait();
    };
    if (asOperation)
      worker.startOperation("Upgrade", [hold](app::OperationControl&) { hold(); });
    else
      worker.post(hold);
    // Returns only when the worker is inside the task, so whatever a test starts next is sure to
    // find the worker occupied.
    held.wait();
  }
  // Releasing here keeps a test that returns early from leaving the worker blocked for good.
  ~WorkerHold() { release(); }
  void release() {
    // Setting a promise twice throws, and release() runs again from the destructor after an
    // explicit call, hence the flag.
    if (!released_) release_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> held_, release_;
  bool released_ = false;
};

TEST_F(LinkPageTest, RefreshAndRestartAreRefusedWhileAnotherOperationRunsOrHoldsTheDeviceLock) {
  choose(kStation);
  for (const bool onWorker : {false, true}) {
    SCOPED_TRACE(onWorker ? "an operation on the worker" : "the lock held on another thread");
    // Messages from the previous round are dropped so that the count of two holds for each round.
    bench.ui.clear();
    // The lock allows nesting on one thread: another operation holds it on another.
    std::promise<void> held, done;
    std::unique_ptr<WorkerHold> operation;
    std::thread other;
    if (onWorker) {
      operation = std::make_unique<WorkerHold>(bench.core->worker, true);
    } else {
      other = std::thread([&] {
        std::lock_guard hold(bench.session->deviceLock());
        held.set_value();
        done.get_future().wait();
      });
      // Waits until the other thread really owns the lock; without this the refresh could get
      // there first and be accepted.
      held.get_future().wait();
    }
    page->refresh();
    page->restartButton()->click();
    if (onWorker) {
      operation->release();
      // The operation must have left the worker before the page is checked and the next round
      // begins.
      bench.core->worker.waitIdle();
    } else {
      done.set_value();
      other.join();
    }
    // Checked without waiting for a reading: a refused request must not leave one pending.
    EXPECT_FALSE(page->reading());
    // One message for the refresh and one for the restart, each with the same text and caption.
    ASSERT_EQ(bench.ui.messages().size(), 2u);
    for (const RecordedMessage& message : bench.ui.messages()) {
      EXPECT_EQ(message.text, link::kDeviceBusyText);
      EXPECT_EQ(message.caption, "Attention!");
    }
    EXPECT_EQ(bench.network().scenario().avDevice(kStation)->rebootCount(), 0);
    // No reading has succeeded in this test, so the plot must still be empty.
    EXPECT_EQ(page->transmitSeries()->count(), 0);
  }
}

// A count is shown in its English form, one slot or two slots, whatever
// language the system asks for that has no catalogue of its own.
TEST_F(LinkPageTest, CountsAreShownInTheirOwnFormInEnglish) {
  for (const char* locale : {"en_US", "C", "fr_FR"}) {
    SCOPED_TRACE(locale);
    ui::installTranslations(*qApp, locale);
    choose(kStation);
    page->refresh();
    ASSERT_TRUE(waitForReading());
    // The texts are copied before the translators go, so the checks below judge what was shown
    // under this locale.
    const QString rates = page->ratesLabel()->text();
    const QString state = page->stateLabel()->text();
    // Removed before the text checks, so the next locale starts without them. The loop runs over a
    // list of its own, which makes deleting the children inside it possible.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    EXPECT_FALSE(rates.contains("(s)")) << rates.toStdString();
    EXPECT_FALSE(state.contains("(s)")) << state.toStdString();
    for (const diagnostics::DirectionQuality* d : {&page->shown().transmit, &page->shown().receive}) {
      // Builds the expected wording from the count: 1 gives "1 tone-map slot", 2 gives "2 tone-map
      // slots".
      const QString form = QString("%1 tone-map slot%2").arg(d->slotCount).arg(d->slotCount == 1 ? "" : "s");
      // The form must end the line or the whole text. A plain search for "1 tone-map slot" would
      // also accept "1 tone-map slots".
      EXPECT_TRUE(rates.contains(form + "\n") || rates.endsWith(form)) << form.toStdString() << " in "
                                                                       << rates.toStdString();
    }
    EXPECT_TRUE(state.contains("Read in 3 exchanges with the local adapter.")) << state.toStdString();
  }
}

// Cancel while the reading waits behind the worker's other work: it reads
// nothing, says so, and keeps the last plot; the next Refresh reads again.
TEST_F(LinkPageTest, CancelStopsAReadingAndKeepsTheLastPlot) {
  choose(kStation);
  page->refresh();
  ASSERT_TRUE(waitForReading());
  // Taken from the completed reading, to show later that the cancelled one did not replace the
  // stored result.
  const int tripsBefore = page->shown().roundTrips;
  ASSERT_GT(tripsBefore, 0);
  ASSERT_FALSE(page->cancelButton()->isEnabled());

  // Starts as true, so the false expected after the cancel can only have come from the signal.
  bool shownOk = true;
  QObject::connect(page.get(), &diagnostics::LinkPage::readingShown, [&](bool ok) { shownOk = ok; });
  // Held as a plain task, not as an operation: the refresh is then accepted and queued behind it,
  // where an operation would have it refused as busy.
  auto tick = std::make_unique<WorkerHold>(bench.core->worker, false);
  page->refresh();
  ASSERT_TRUE(page->cancelButton()->isEnabled());
  page->cancelButton()->click();
  // Cancel can be pressed once per reading; the button goes off at once, although the reading is
  // still waiting in the queue.
  EXPECT_FALSE(page->cancelButton()->isEnabled());
  // Lets the worker go on to the queued reading, which finds itself cancelled and ends without any
  // exchange.
  tick.reset();
  ASSERT_TRUE(waitForReading());
  EXPECT_FALSE(shownOk);
  EXPECT_EQ(page->stateLabel()->text().toStdString(), "Reading cancelled.");
  EXPECT_EQ(page->transmitSeries()->count(), 1155) << "the last reading stays";
  EXPECT_EQ(page->shown().roundTrips, tripsBefore);
  EXPECT_TRUE(page->refreshButton()->isEnabled());
  EXPECT_TRUE(bench.ui.messages().empty());

  page->refresh();
  ASSERT_TRUE(waitForReading());
  EXPECT_TRUE(shownOk);
  EXPECT_NE(page->stateLabel()->text().toStdString().find("exchange"), std::string::npos);
}

TEST_F(LinkPageTest, AStationThatLeftGivesAReasonAndKeepsThePlot) {
  choose(kStation);
  page->refresh();
  ASSERT_TRUE(waitForReading());
  // The station disappears from the medium after it was chosen, so the page still has it selected
  // and asks a device that no longer answers.
  bench.network().scenario().medium().remove(kStation);
  page->refresh();
  ASSERT_TRUE(waitForReading());
  EXPECT_NE(page->stateLabel()->text().toStdString().find("no transmit tone map"), std::string::npos);
  EXPECT_EQ(page->transmitSeries()->count(), 1155) << "the last reading stays";
}

// The row of a station in the Main page's remote list, or -1.
int rowOf(MainPageBench& bench, const Mac& mac) {
  const QString text = QString::fromStdString(formatMac(mac));
  QTreeWidget* list = bench.page().remoteList();
  // Every column is compared, so the helper does not depend on where the address column stands or
  // which columns are hidden.
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    for (int column = 0; column < list->columnCount(); ++column)
      if (list->topLevelItem(row)->text(column) == text) return row;
  return -1;
}

bool presentIn(MainPageBench& bench, const Mac& mac) {
  // The first slot with this address decides. A slot that still holds the address of a dropped
  // station gives false, and so does an address found in no slot.
  for (const discovery::RemoteDevice& slot : bench.core->discovery.currentNetwork().remotes)
    if (slot.mac == mac) return slot.present != 0;
  return false;
}

// A station whose reboot outlasts the scan's patience with silent stations.
TEST_F(LinkPageTest, RestartRebootsTheChosenStationWhichAnswersAgain) {
  choose(kStation);
  auto station = bench.network().scenario().avDevice(kStation);
  bool shown = false;
  QObject::connect(page.get(), &diagnostics::LinkPage::careShown, [&](bool ok) { shown = ok; });
  page->restartButton()->click();
  EXPECT_FALSE(page->refreshButton()->isEnabled()) << "nothing else starts while it runs";
  // reading() also covers a restart, so the same wait serves until the page has shown its outcome.
  ASSERT_TRUE(waitForReading());
  EXPECT_TRUE(shown) << page->stateLabel()->text().toStdString();
  EXPECT_EQ(station->rebootCount(), 1);
  // Success is shown only after the station is back, not merely when it has accepted the request.
  EXPECT_FALSE(station->rebooting());
  EXPECT_TRUE(page->refreshButton()->isEnabled());
  bench.fullSteps(1);
  EXPECT_TRUE(presentIn(bench, kStation));
}

class PrivateLinkPageTest : public LinkPageTest {
 protected:
  PrivateLinkPageTest() : LinkPageTest("private-av") {}
  // Looks up the simulated device behind the current card, so a test can read its key and reboot
  // count directly and not through the page.
  std::shared_ptr<sim::AvDevice> localAdapter() {
    return bench.network().scenario().avDevice(
        bench.core->discovery.localDevice(bench.core->discovery.currentCard()).deviceMac);
  }
};

TEST_F(PrivateLinkPageTest, FactorySettingsAskFirstAndOnYesPutTheLocalAdapterOnThePublicKey) {
  auto local = localAdapter();
  ASSERT_TRUE(local);
  const security::KeyBlock publicKey = security::defaultNetworkKey(security::Family::Av);
  const security::KeyBlock privateKey = local->nmk();
  // The scenario must start on a key other than the public one, or the reset could not be told
  // from doing nothing.
  ASSERT_NE(privateKey, publicKey);

  // Queued before the click because the question is asked, and has to be answered, while click()
  // is still running.
  bench.ui.queueAnswer(MessageAnswer::No);
  page->factoryButton()->click();
  ASSERT_EQ(bench.ui.messages().size(), 1u);
  EXPECT_EQ(bench.ui.messages()[0].buttons, MessageButtons::YesNo);
  EXPECT_NE(bench.ui.messages()[0].text.find("public"), std::string::npos) << bench.ui.messages()[0].text;
  // After No there is nothing to wait for: no work was started, and key and reboot count are as
  // before.
  EXPECT_FALSE(page->reading());
  EXPECT_EQ(local->nmk(), privateKey);
  EXPECT_EQ(local->rebootCount(), 0);

  bool shown = false;
  QObject::connect(page.get(), &diagnostics::LinkPage::careShown, [&](bool ok) { shown = ok; });
  bench.ui.queueAnswer(MessageAnswer::Yes);
  page->factoryButton()->click();
  ASSERT_TRUE(waitForReading());
  EXPECT_TRUE(shown) << page->stateLabel()->text().toStdString();
  // The public key and exactly one reboot together show that the reset was applied once, and that
  // the refused attempt left no trace.
  EXPECT_EQ(local->nmk(), publicKey);
  EXPECT_EQ(local->rebootCount(), 1);
}

// The first device belongs to the card and the second has the address of kStation. Only the second
// has a reboot time, 60000 ms, long enough for scans to miss it.
constexpr char kSlowRebootNetwork[] = R"({"name": "slow reboot", "cards": [{}], "devices": [
  {"family": "av", "card": 0, "mac": "00:B0:52:5C:A0:01", "password": "KQWJ-RMTB-HZEX-PLNA"},
  {"family": "av", "mac": "00:B0:52:5C:A0:03", "password": "NBZE-WQJA-LHPT-CVRY", "rebootMs": 60000}],
  "rates": [{"from": "00:B0:52:5C:A0:01", "to": "00:B0:52:5C:A0:03", "mbps": 132}]})";

TEST(RemoteRestart, TheStationLeavesTheListsAndComesBackUnderItsName) {
  TempDir folder;
  MainPageBench bench(folder, kSlowRebootNetwork);
  bench.fullSteps(2);
  ASSERT_TRUE(presentIn(bench, kStation));
  const int record = bench.core->database.findRecordByMac(kStation);
  // findRecordByMac() gives 0 when there is no record, so the index must be checked before
  // recordAt() is used.
  ASSERT_NE(record, 0);
  // Copied into a string of its own, so later changes to the record cannot alter the name it is
  // compared with.
  const std::string name(discovery::fixedText(bench.core->database.recordAt(record)->recordName));
  auto station = bench.network().scenario().avDevice(kStation);
  // Not waited for here: the lists are to show the station leaving.
  upgrade::UpgradeServices services(bench.core->layer, bench.session->deviceLock(), bench.ui);
  const upgrade::LocalTarget local{bench.core->discovery.currentCard(),
                                   bench.core->discovery.localDevice(bench.core->discovery.currentCard()).deviceMac,
                                   "INT6400"};
  // With 0 as the last argument the call does not wait, so NotBack is the expected outcome here:
  // the station is still rebooting.
  EXPECT_EQ(upgrade::restartAdapter(services, local, kStation, 0).outcome, upgrade::CareOutcome::NotBack);
  ASSERT_TRUE(station->rebooting());
  // Leaving counts as soon as either the scan's slots or the Main page's list has lost the
  // station; coming back, below, requires both.
  ASSERT_TRUE(bench.tickUntil([&] { return !presentIn(bench, kStation) || rowOf(bench, kStation) < 0; }, 200000))
      << "it left the network";
  ASSERT_TRUE(bench.tickUntil([&] { return presentIn(bench, kStation) && rowOf(bench, kStation) >= 0; }, 200000));
  EXPECT_EQ(station->rebootCount(), 1);
  // The same record index shows that the returning station was matched to its old record by
  // address, and did not get a new one with a fresh name.
  EXPECT_EQ(bench.core->database.findRecordByMac(kStation), record);
  EXPECT_EQ(std::string(discovery::fixedText(bench.core->database.recordAt(record)->recordName)), name);
  QTreeWidget* list = bench.page().remoteList();
  bool named = false;
  for (int column = 0; column < list->columnCount(); ++column)
    named = named || list->topLevelItem(rowOf(bench, kStation))->text(column).toStdString() == name;
  EXPECT_TRUE(named) << name;
}

}  // namespace
}  // namespace corvane::test

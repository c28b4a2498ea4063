// SPDX-License-Identifier: GPL-3.0-or-later
// The Main page's status line on every simulated network, without an
// adapter and without capture permission; the Upgrade Firmware button of the
// families that can be upgraded, and an upgrade run from it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "main_page_bench.h"
#include "sim/av_device.h"
#include "sim/hp1_device.h"
#include "sim/medium.h"
#include "ui/status_line.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/firmware_upgrade_dialog.h"
#include "upgrade/turbo_files_dialog.h"

namespace corvane::ui {
namespace {

using test::MainPageBench;
using test::TempDir;

// Builds a bench for a simulated network, advances its scan and compares the page's labels, lists
// and buttons with fixed texts. The plain tests need just the bench; the upgrade fixture adds the
// dialogs behind the page's hooks and feeds their outcome back to the page. The scan moves on as
// the bench is stepped, ticked or settled, so each check depends on how far the test has driven
// it.
int rows(const MainPageBench& bench) { return bench.page().remoteList()->topLevelItemCount(); }

// A network written out as JSON, with one card and no devices; it goes into the same scenario
// field as the names of the other networks.
const char kNoAdapter[] = R"({"name":"empty","cards":[{}],"devices":[]})";

TEST(StatusLine, SaysWhatTheCurrentCardHasOnEveryNetwork) {
  struct Case {
    const char* scenario;
    bool notPermitted;
    int remotes;
    const char* network;
    const char* interfaceEnd;  // the interface text after the card's name and description
    const char* scan;
    bool upgrade;
    // Last and with a default, so that the rows below can leave it out.
    const char* interfaceStart = "Interface: sim0 (";
  };
  const Case cases[] = {
      {"home-av", false, 3, "Network: HomePlugAV (public)", ", adapter HomePlug AV Device 00:B0:52:5C:A0:01, chip INT6400",
       "Scanning automatically", true},
      {"private-av", false, 3, "Network: private, name not known to this computer",
       ", adapter HomePlug AV Device 00:B0:52:5C:A0:01, chip INT6400", "Scanning automatically", true},
      {"turbo", false, 2, "Network: HomePlug (public)", ", adapter HomePlug Turbo Device 00:0B:3B:5A:20:01",
       "Scanning automatically", true},
      {"hp1", false, 2, "Network: HomePlug (public)", ", adapter HomePlug 1.0 Device 00:0B:3B:4E:10:01",
       "Scanning automatically", false},
      // Both cards' adapters are found; the first card stays current.
      {"two-cards", false, 1, "Network: HomePlug (public)", ", adapter HomePlug 1.0 Device 00:0B:3B:4E:30:01",
       "Scanning automatically", false},
      {kNoAdapter, false, 0, "Network: none", ", no adapter",
       "No adapter found: plug in a powerline adapter, cable it to this computer, then press Scan (F5).", false},
      {"home-av", true, 0, "Network: none", ", no adapter",
       "No permission to capture: run as root, or once: sudo setcap cap_net_raw+ep ", false},
  };
  for (const Case& c : cases) {
    // The cut keeps the trace short for the network given as JSON, which shows as
    // {"name":"empty","car.
    SCOPED_TRACE(std::string(c.scenario).substr(0, 20) + (c.notPermitted ? " not permitted" : ""));
    TempDir folder;
    // The failure is set through the bench's network callback, because the session opens the card
    // on its own and there is no later point at which to refuse it.
    MainPageBench bench(folder, c.scenario, nullptr, {}, [&](sim::SimulatedNetwork& network) {
      if (c.notPermitted) network.wire().setOpenFailure("sim0", true);
    });
    bench.fullSteps(2);
    EXPECT_EQ(rows(bench), c.remotes);
    const StatusLine& line = *bench.page().statusLine();
    EXPECT_EQ(line.network()->text().toStdString(), c.network);
    const std::string interface = line.interfaceInUse()->text().toStdString();
    // Start and end are compared separately, leaving out the card's own name and description in
    // between.
    EXPECT_TRUE(interface.starts_with(c.interfaceStart)) << interface;
    EXPECT_TRUE(interface.ends_with(c.interfaceEnd)) << interface;
    EXPECT_TRUE(line.scanState()->text().toStdString().starts_with(c.scan)) << line.scanState()->text().toStdString();
    // Asks whether the label would show if the window did, so the answer does not depend on the
    // window being on screen.
    EXPECT_FALSE(line.lastResult()->isVisibleTo(bench.window.get())) << "no operation yet";
    // isHidden reports the button's own state, whatever its parents do; a button merely sitting in
    // an unshown window does not count as hidden.
    EXPECT_EQ(!bench.page().upgradeButton()->isHidden(), c.upgrade);
  }
}

// A second device that answers as the card's adapter: the card has no
// adapter, and the status line names both addresses; once the second one is
// unplugged, Scan finds the adapter again.
TEST(StatusLine, NamesBothDevicesThatAnswerAsTheAdapter) {
  const Mac rogue{0x00, 0xB0, 0x52, 0x66, 0x66, 0x66};
  TempDir folder;
  std::shared_ptr<sim::PowerlineDevice> local;
  MainPageBench bench(folder, "home-av", nullptr, {}, [&](sim::SimulatedNetwork& network) {
    // Kept so that the genuine adapter can be plugged in again after both have been detached.
    local = network.scenario().cards()[0].localDevice;
    sim::AvDeviceConfig config;
    config.mac = rogue;
    // Attached to the same card as the scenario's own adapter, with a different address; that pair
    // is the conflict under test.
    network.wire().attach("sim0", std::make_shared<sim::EthernetPort>(sim::makeAvDevice(config, network.wire().clock())));
  });
  MainPage& page = bench.page();
  const StatusLine& line = *page.statusLine();
  const std::string scan = line.scanState()->text().toStdString();
  EXPECT_TRUE(scan.starts_with("Two devices answer as the adapter of this card, ")) << scan;
  EXPECT_NE(scan.find("00:B0:52:5C:A0:01"), std::string::npos) << scan;
  EXPECT_NE(scan.find("00:B0:52:66:66:66"), std::string::npos) << scan;
  EXPECT_EQ(page.connectionStatus()->text(), "Two devices claim to be the adapter");
  EXPECT_EQ(line.network()->text(), "Network: none");
  EXPECT_EQ(page.localList()->topLevelItemCount(), 0);
  EXPECT_EQ(rows(bench), 0);

  // This takes both devices off the card, so the genuine one has to be attached again before the
  // scan.
  bench.network().wire().detachAll("sim0");
  bench.network().wire().attach("sim0", std::make_shared<sim::EthernetPort>(local));
  page.scanButton()->click();
  bench.settle();
  EXPECT_EQ(page.connectionStatus()->text(), "Connected to HomePlug AV Device");
  EXPECT_EQ(line.scanState()->text(), "Scanning automatically");
  // The adapter is back once the bench has settled, but the three remote rows need further ticks
  // of the scan.
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
}

// The status stays put through the phases of a scan: it does not flip
// between a scanning text and the automatic-scan state.
TEST(StatusLine, TheScanStateIsSteadyThroughAScan) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  bench.fullSteps(1);
  QStringList seen;
  for (int i = 0; i < 400; ++i) {
    bench.tick();
    const QString text = bench.page().scanStatus()->text();
    // Each distinct text is kept once, in order of appearance, so a flicker such as A, B, A ends
    // as the list A, B and the failure names the intruder.
    if (!seen.contains(text)) seen << text;
  }
  EXPECT_EQ(seen, QStringList{"Scanning automatically"});
}

// The Main page with the upgrade dialogs wired as the program wires them.
class UpgradeFromTheButton : public ::testing::Test {
 protected:
  // Builds the bench first, then the local device from the bench's discovery, then the dialogs
  // from both. The hooks are handed over before the dialogs exist; they capture this and look up
  // the pointer when called, so none of them may fire until upgrades is set.
  void start(const std::string& scenario) {
    MainPageHooks hooks;
    hooks.openTurboUpgradeDialog = [this](MainPage& page) { upgrades->openTurboDialog(&page); };
    hooks.readAvConfigBlock = [this] { return upgrades->readAvConfigBlock(); };
    hooks.openAvUpgradeDialog = [this](MainPage& page) { upgrades->openAvDialog(&page); };
    bench = std::make_unique<MainPageBench>(folder, scenario, nullptr, hooks);
    local = std::make_unique<upgrade::DiscoveryLocalDevice>(bench->core->discovery);
    upgrades = std::make_unique<upgrade::FirmwareUpgradeDialogs>(upgrade::UpgradeEnvironment{
        bench->core->layer, bench->session->deviceLock(), bench->session->autoScan(), bench->ui, *local,
        folder.path()});
    // Carries the outcome back to the page, which writes the last result on the status line.
    upgrades->onFinished = [this](upgrade::UpgradeOutcome outcome) { bench->page().upgradeFinished(outcome); };
    bench->fullSteps(2);
  }
  // Takes things down in the reverse order of start: the dialogs refer to the local device and to
  // parts of the bench, and the local device to the bench's discovery.
  void TearDown() override {
    upgrades.reset();
    local.reset();
    bench.reset();
  }

  // Declared first so that it is destroyed last, after everything that was given its path.
  TempDir folder;
  std::unique_ptr<MainPageBench> bench;
  std::unique_ptr<upgrade::DiscoveryLocalDevice> local;
  std::unique_ptr<upgrade::FirmwareUpgradeDialogs> upgrades;
};

TEST_F(UpgradeFromTheButton, TurboImageGoesIntoTheLocalAdaptersFlash) {
  start("turbo");
  QPushButton* button = bench->page().upgradeButton();
  ASSERT_TRUE(button->isVisible());
  ASSERT_TRUE(button->isEnabled());
  const std::vector<std::uint8_t> image(2500, 0x5A);
  // The stream is a temporary, closed at the end of this statement, so the whole image is on disk
  // before the dialog reads it.
  std::ofstream(folder.file("mac.img"), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  // The dialog is modal: it is filled in and confirmed from inside its own loop.
  bool dialogSeen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<upgrade::TurboFilesDialog*>(QApplication::activeModalWidget());
    // Without the dialog the flag stays false, and the assertion after the click reports it.
    if (!dialog) return;
    dialogSeen = true;
    // The file choice is scripted, so the path must be queued before Browse asks for one.
    bench->ui.queueFile(folder.file("mac.img"));
    dialog->imageBrowse()->click();
    dialog->okButton()->click();
  });
  // The timer above fires inside this call, in the dialog's loop; the upgrade is over too when the
  // call returns, as the checks below do not wait.
  button->click();
  ASSERT_TRUE(dialogSeen);

  const auto device = std::dynamic_pointer_cast<sim::Hp1Device>(
      bench->network().scenario().device(Mac{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x01}));
  // The cast gives null for a device of another kind; stop here rather than read its flash through
  // a null pointer.
  ASSERT_TRUE(device);
  EXPECT_EQ(device->flash(0x100), image);
  ASSERT_FALSE(bench->ui.messages().empty());
  EXPECT_EQ(bench->ui.messages().back().text, "Firmware Update Successful");
  EXPECT_EQ(bench->page().statusLine()->lastResult()->text(), "Last result: Firmware of 00:0B:3B:5A:20:01 upgraded");
  // Every busy state entered during the upgrade has been left again.
  EXPECT_EQ(bench->ui.busyDepth(), 0);
}

}  // namespace
}  // namespace corvane::ui

// SPDX-License-Identifier: GPL-3.0-or-later
// The interface thread never exchanges a frame: the whole window on the
// simulated home-av, turbo and HomePlug 1.0 networks, through start-up and
// half a minute of scanning and through each user operation that talks to
// the adapters, while the capture backend notes the thread of every send,
// receive and wait. Each operation must also have taken effect on the
// simulated adapters or the screen, so that a row cannot pass by doing
// nothing.
#include <gtest/gtest.h>

// Before Qt: the simulator's headers use the word Qt takes for its slots.
#include "sim/av_device.h"
#include "sim/av_images.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/diagnostics_page.h"
#include "diagnostics/link_page.h"
#include "gui_worker/window_operations.h"
#include "gui_worker/window_run.h"
#include "security/device_password.h"
#include "security/keys.h"
#include "security/password_rules.h"
#include "support/qt_environment.h"

namespace corvane::test {
namespace {

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr std::uint64_t kScanningMs = 30'000;
const Mac kAvLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
constexpr char kNewFirmware[] = "INT6400-MAC-5-2-5203-01-FROM-THE-WINDOW";
const Mac kAvStation{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};
const Mac kTurboRemote{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x02};

struct Operation {
  const char* name;
  std::string scenario;
  // Starts the operation on a window that lists the scenario's stations.
  std::function<void(WindowRun&, DialogAnswerer&, const TempFolder&)> start;
  // What shows that it took effect; the run serves the event loop until it holds.
  std::function<bool(WindowRun&)> done;
  bool exchangesFrames = true;
};

// Start-up, then half a minute of scanning, with the first complete list.
struct Scanning {
  const char* scenario;
};

std::error_code ignored;

std::string reportPath(WindowRun& run) { return run.session->folders().workingFolder + "/report.txt"; }

std::vector<NotedCall> onThisThread(const WindowRun& run) {
  return run.noted->callsOn(std::this_thread::get_id());
}

// The message boxes shown, for the failure messages.
std::string shownTexts(const ScriptedUserInterface& ui) {
  std::string out;
  for (const auto& m : ui.messages()) out += "[" + m.text + "] ";
  return out;
}

std::size_t sends(const WindowRun& run) {
  std::size_t n = 0;
  for (const NotedCall& c : run.noted->calls()) n += c.call == FrameCall::Send;
  return n;
}

TEST(InterfaceThread, StartUpAndHalfAMinuteOfScanningExchangeNothingOnIt) {
  for (const Scanning& c : {Scanning{"home-av"}, Scanning{"turbo"}, Scanning{"hp1"}}) {
    TempFolder folder;
    WindowRun run(folder, c.scenario);
    const std::vector<Mac> stations = remoteStations(*run.network);
    run.scanFor(kScanningMs);
    EXPECT_TRUE(run.serveUntil([&] { return listsStations(run.mainPage(), stations); })) << c.scenario;
    const auto here = onThisThread(run);
    EXPECT_TRUE(here.empty()) << c.scenario << ": " << ThreadNotingBackend::describe(here);
    EXPECT_GT(run.noted->calls().size(), here.size()) << c.scenario << ": the scan exchanged frames";
  }
}

TEST(InterfaceThread, UserOperationsExchangeNothingOnIt) {
  const Operation operations[] = {
      {"Scan", "home-av",
       [](WindowRun& run, DialogAnswerer&, const TempFolder&) { run.mainPage().scanButton()->click(); },
       [](WindowRun& run) {
         return sends(run) > 0 && !run.program->core().worker.operationRunning() &&
                listsStations(run.mainPage(), remoteStations(*run.network));
       }},
      {"Connect", "home-av",
       [](WindowRun& run, DialogAnswerer&, const TempFolder&) {
         run.mainPage().connectionStatus()->clear();
         run.mainPage().localList()->setCurrentItem(run.mainPage().localList()->topLevelItem(0));
         run.mainPage().connectButton()->click();
       },
       [](WindowRun& run) { return !run.mainPage().connectionStatus()->text().isEmpty(); }},
      {"a wrong Turbo password", "turbo",
       [](WindowRun& run, DialogAnswerer& answerer, const TempFolder&) {
         enterPassword(run.mainPage(), answerer, kTurboRemote, "WRNG-TRBO-PASS-0000");
       },
       [](WindowRun& run) { return shown(run.ui, security::kInvalidDevicePasswordText); }},
      {"an AV add", kAvNeighbourScenario,
       [](WindowRun& run, DialogAnswerer& answerer, const TempFolder&) {
         addDevice(run.mainPage(), answerer, "Neighbour", kNeighbourPassword);
       },
       [](WindowRun& run) {
         return run.network->scenario().avDevice(kNeighbour)->nmk() == run.network->scenario().avDevice(kAvLocal)->nmk() &&
                shown(run.ui, security::kDeviceAddedText);
       }},
      {"a HomePlug 1.0 add", kHp1NeighbourScenario,
       [](WindowRun& run, DialogAnswerer& answerer, const TempFolder&) {
         addDevice(run.mainPage(), answerer, "Neighbour", kHp1NeighbourPassword);
       },
       [](WindowRun& run) {
         const auto& scenario = run.network->scenario();
         return scenario.device(kHp1Neighbour)->networkKey() ==
                    scenario.device(scenario.deviceInfo()[0].mac)->networkKey() &&
                shown(run.ui, security::kDeviceAddedText);
       }},
      {"Set All Devices", "home-av",
       [](WindowRun& run, DialogAnswerer& answerer, const TempFolder&) {
         for (const Mac& station : remoteStations(*run.network)) {
           enterPassword(run.mainPage(), answerer, station, passwordOf(*run.network, station));
           run.serveUntil([&] {
             return answerer.allAnswered() && !QApplication::activeModalWidget() &&
                    !run.program->core().worker.operationRunning();
           });
         }
         // The page shown and what the entries and the Main page's leaving posted has run: a
         // click while the worker holds the devices is refused.
         pageNamed<security::PrivacyPage>(*run.program, "Privacy");
         run.settle();
         run.noted->clear();
         setAllDevices(*run.program, "Corvane Porch");
       },
       [](WindowRun& run) {
         const security::KeyBlock key = security::deriveNetworkMembershipKey("Corvane Porch");
         for (const auto& info : run.network->scenario().deviceInfo())
           if (run.network->scenario().avDevice(info.mac)->nmk() != key) return false;
         return shown(run.ui, "All Devices are successfully added to the network.");
       }},
      {"an upgrade", "home-av",
       [](WindowRun& run, DialogAnswerer& answerer, const TempFolder& folder) {
         writeFile(folder.file("new.nvm"), sim::makeFirmwareImage(kNewFirmware, 20'000));
         writeFile(folder.file("new.pib"), sim::makeParameterBlock(kAvLocal, security::KeyBlock{7}));
         upgradeAvLocalDevice(run.mainPage(), answerer, folder.file("new.pib"), folder.file("new.nvm"));
       },
       [](WindowRun& run) {
         return run.network->scenario().avDevice(kAvLocal)->firmwareText() == kNewFirmware &&
                !run.program->upgrades().workerRunning() && !QApplication::activeModalWidget();
       }},
      {"the Link page's reading", "home-av",
       [](WindowRun& run, DialogAnswerer&, const TempFolder&) {
         if (auto* page = pageNamed<diagnostics::LinkPage>(*run.program, "Link")) page->showStation(kAvStation);
       },
       [](WindowRun& run) {
         auto* page = pageNamed<diagnostics::LinkPage>(*run.program, "Link");
         return page && !page->reading() && page->shown().station == kAvStation && page->shown().roundTrips > 0;
       }},
      {"the report's Save", "home-av",
       [](WindowRun& run, DialogAnswerer&, const TempFolder&) {
         auto* page = pageNamed<diagnostics::DiagnosticsPage>(*run.program, "Diagnostics");
         run.ui.queueFile(reportPath(run));
         if (page) page->saveButton()->click();
       },
       [](WindowRun& run) {
         return std::filesystem::exists(reportPath(run), ignored) && std::filesystem::file_size(reportPath(run), ignored) > 0;
       },
       false},
  };
  for (const Operation& op : operations) {
    TempFolder folder;
    WindowRun run(folder, op.scenario);
    const std::vector<Mac> listed = stationsOnLocalNetwork(*run.network);
    ASSERT_TRUE(run.tickUntil([&] { return listsStations(run.mainPage(), listed); })) << op.name;
    run.settle();
    run.noted->clear();
    run.ui.clear();
    DialogAnswerer answerer;
    op.start(run, answerer, folder);
    EXPECT_TRUE(run.serveUntil([&] { return op.done(run) && answerer.allAnswered(); }))
        << op.name << ": " << shownTexts(run.ui);
    const auto here = onThisThread(run);
    EXPECT_TRUE(here.empty()) << op.name << ": " << ThreadNotingBackend::describe(here);
    if (op.exchangesFrames) {
      EXPECT_GT(run.noted->calls().size(), here.size()) << op.name << ": the operation exchanged frames";
    }
  }
}

}  // namespace
}  // namespace corvane::test

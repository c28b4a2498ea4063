// corvane: the GUI. Starts up (folders, preferences, single-copy check, the
// capture backend), then shows the tabbed main window until it is closed.
//
//   corvane [--simulate SCENARIO]
//
// With CORVANE_SCRIPTED_UI=1 every message box goes to standard error
// instead of the screen (scripts and tests read it there).
#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/stream_user_interface.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/diagnostics_page.h"
#include "diagnostics/discovery_input.h"
#include "qos/qos_page.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"
#include "ui/about_page.h"
#include "ui/device_core.h"
#include "security/membership_gui.h"
#include "ui/main_page.h"
#include "ui/qt_user_interface.h"
#include "ui/scan_timer.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/firmware_upgrade_dialog.h"

namespace {

using corvane::app::PageFactories;
using corvane::app::Session;

// The diagnostics of this run: the report on the device layers' tables.
corvane::diagnostics::DiagnosticsServices diagnosticsServices(Session& session, corvane::ui::DeviceCore& core) {
  corvane::diagnostics::DiagnosticsServices services;
  services.gather = [&session, &core] {
    return corvane::diagnostics::reportInputOf(core.discovery, session.link(), core.database, core.vendors,
                                               session.preferences());
  };
  services.deleteRecord = [&core](int index) {
    if (core.shared.deleteRecord) core.shared.deleteRecord(index);
  };
  services.lock = &session.deviceLock();
  return services;
}

// What the Main page's buttons open, and the Diagnostics lists it rebuilds.
// The workflows the pages open, alive as long as the window.
struct Workflows {
  corvane::upgrade::FirmwareUpgradeDialogs& upgrades;
  corvane::diagnostics::Diagnostics& diagnostics;
  corvane::security::MembershipGui& membership;
  corvane::ui::MainPage* mainPage = nullptr;  // set when the Main page is made
};

corvane::ui::MainPageHooks mainPageHooks(Workflows& workflows) {
  auto& upgrades = workflows.upgrades;
  auto& diagnostics = workflows.diagnostics;
  auto& membership = workflows.membership;
  corvane::ui::MainPageHooks hooks;
  hooks.openPasswordDialog = [&membership](corvane::ui::MainPage& page) { membership.openPasswordDialog(page); };
  hooks.openAddDeviceDialog = [&membership](corvane::ui::MainPage& page) { membership.openAddDeviceDialog(page); };
  hooks.openTurboUpgradeDialog = [&upgrades](corvane::ui::MainPage& page) { upgrades.openTurboDialog(&page); };
  hooks.readAvConfigBlock = [&upgrades] { return upgrades.readAvConfigBlock(); };
  hooks.openAvUpgradeDialog = [&upgrades](corvane::ui::MainPage& page) { upgrades.openAvDialog(&page); };
  hooks.fillDiagnosticsLists = [&diagnostics] { diagnostics.fillDiagnosticsLists(); };
  return hooks;
}

// The one place where the pages are plugged into the window.
PageFactories pageFactories(Session& session, corvane::ui::DeviceCore& core, Workflows& workflows) {
  const QString pictures = QString::fromStdString(session.folders().workingFolder);
  PageFactories factories;
  factories.main = [&core, &workflows, pictures](QWidget* parent) {
    auto* page = new corvane::ui::MainPage(
        corvane::ui::MainPageContext{core, pictures, nullptr, mainPageHooks(workflows)}, parent);
    workflows.mainPage = page;
    // The device reboots after an upgrade: show it as it is now.
    workflows.upgrades.onFinished = [page](corvane::upgrade::UpgradeOutcome outcome) {
      page->upgradeFinished(outcome);
    };
    return page;
  };
  factories.privacy = workflows.membership.privacyPageFactory([&workflows] {
    if (workflows.mainPage) workflows.mainPage->networkChangeRefresh();
  });
  factories.diagnostics = corvane::diagnostics::diagnosticsPageFactory(
      {workflows.diagnostics, session.autoScan(), session.preferences(), session.folders().workingFolder});
  factories.about = [&session, &core, pictures](QWidget* parent) {
    return new corvane::ui::AboutPage(
        corvane::ui::AboutPageContext{session.preferences(), session.autoScan(), core.shared, session.ui(),
                                      pictures},
        parent);
  };
  factories.qos = corvane::qos::qosPageFactory(session);
  return factories;
}

// "--simulate NAME" or "--simulate=NAME"; every other argument is ignored.
std::optional<std::string> simulateArgument(const QStringList& arguments) {
  const QString option = QStringLiteral("--simulate");
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == option) return i + 1 < arguments.size() ? arguments[i + 1].toStdString() : "";
    if (arguments[i].startsWith(option + '=')) return arguments[i].mid(option.size() + 1).toStdString();
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  corvane::app::SessionOptions options;
  options.simulateScenario = simulateArgument(QCoreApplication::arguments());
  options.simulatorFactory = corvane::sim::makeSimulatedBackend;
  options.knownScenarios = corvane::sim::scenarioNames();
  // The Toolkit stand-ins build the same simulated network in their own process.
  if (options.simulateScenario) ::setenv(corvane::qos::kSimulateVariable, options.simulateScenario->c_str(), 1);

  std::unique_ptr<corvane::UserInterface> ui;
  corvane::ui::QtUserInterface* qtUi = nullptr;
  if (qEnvironmentVariable("CORVANE_SCRIPTED_UI") == QLatin1String("1")) {
    ui = std::make_unique<corvane::app::StreamUserInterface>(stderr);
  } else {
    auto owned = std::make_unique<corvane::ui::QtUserInterface>();
    qtUi = owned.get();
    ui = std::move(owned);
  }

  Session session(std::move(options), *ui);
  return corvane::app::runStartup(session, [&](Session& s) {
    corvane::ui::DeviceCore core(s);
    corvane::diagnostics::Diagnostics diagnostics(diagnosticsServices(s, core),
                                                  corvane::diagnostics::currentHostInfo(s.programPath()), s.ui());
    // The scan engine's timer ticks on this thread; the engine starts and stops it.
    corvane::ui::ScanTimer scanTimer([&core] { core.discovery.scanTimerTick(); });
    core.discovery.services.timerChanged = [&scanTimer](bool running, unsigned intervalMs) {
      scanTimer.setRunning(running, intervalMs);
    };
    corvane::upgrade::DiscoveryLocalDevice localDevice(core.discovery);
    corvane::upgrade::FirmwareUpgradeDialogs upgrades(corvane::upgrade::UpgradeEnvironment{
        core.layer, s.deviceLock(), s.autoScan(), s.ui(), localDevice, s.folders().workingFolder});
    corvane::security::MembershipGui membership(s, core);
    Workflows workflows{upgrades, diagnostics, membership};
    corvane::app::MainWindow window(QString::fromUtf8(s.preferences().programTitle),
                                    corvane::app::standardTabs(s.preferences(), pageFactories(s, core, workflows)));
    if (qtUi) qtUi->setOwner(&window);
    window.exec();
    if (qtUi) qtUi->setOwner(nullptr);
  });
}

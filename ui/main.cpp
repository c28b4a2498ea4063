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
#include "qos/qos_page.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"
#include "ui/about_page.h"
#include "ui/device_core.h"
#include "ui/main_page.h"
#include "ui/qt_user_interface.h"
#include "ui/scan_timer.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/firmware_upgrade_dialog.h"

namespace {

using corvane::app::PageFactories;
using corvane::app::Session;

// What the Main page's buttons open.
corvane::ui::MainPageHooks mainPageHooks(corvane::upgrade::FirmwareUpgradeDialogs& upgrades) {
  corvane::ui::MainPageHooks hooks;
  hooks.openTurboUpgradeDialog = [&upgrades](corvane::ui::MainPage& page) { upgrades.openTurboDialog(&page); };
  hooks.readAvConfigBlock = [&upgrades] { return upgrades.readAvConfigBlock(); };
  hooks.openAvUpgradeDialog = [&upgrades](corvane::ui::MainPage& page) { upgrades.openAvDialog(&page); };
  return hooks;
}

// The one place where the pages are plugged into the window.
PageFactories pageFactories(Session& session, corvane::ui::DeviceCore& core,
                            corvane::upgrade::FirmwareUpgradeDialogs& upgrades) {
  const QString pictures = QString::fromStdString(session.folders().workingFolder);
  PageFactories factories;
  factories.main = [&core, &upgrades, pictures](QWidget* parent) {
    auto* page = new corvane::ui::MainPage(
        corvane::ui::MainPageContext{core, pictures, nullptr, mainPageHooks(upgrades)}, parent);
    // The device reboots after an upgrade: show it as it is now.
    upgrades.onFinished = [page](corvane::upgrade::UpgradeOutcome) { page->rescanNow(); };
    return page;
  };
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
    // The scan engine's timer ticks on this thread; the engine starts and stops it.
    corvane::ui::ScanTimer scanTimer([&core] { core.discovery.scanTimerTick(); });
    core.discovery.services.timerChanged = [&scanTimer](bool running, unsigned intervalMs) {
      scanTimer.setRunning(running, intervalMs);
    };
    corvane::upgrade::DiscoveryLocalDevice localDevice(core.discovery);
    corvane::upgrade::FirmwareUpgradeDialogs upgrades(corvane::upgrade::UpgradeEnvironment{
        core.layer, s.deviceLock(), s.autoScan(), s.ui(), localDevice, s.folders().workingFolder});
    corvane::app::MainWindow window(QString::fromUtf8(s.preferences().programTitle),
                                    corvane::app::standardTabs(s.preferences(), pageFactories(s, core, upgrades)));
    if (qtUi) qtUi->setOwner(&window);
    window.exec();
    if (qtUi) qtUi->setOwner(nullptr);
  });
}

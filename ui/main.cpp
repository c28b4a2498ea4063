// corvane: the GUI. Starts up (folders, preferences, single-copy check, the
// capture backend), then shows the tabbed main window until it is closed.
//
//   corvane [--simulate SCENARIO] [--help] [--version]
//
// The options are read before any Qt library loads a plugin: a program
// started with capabilities hands capture to the capture helper, forgets
// the plugin paths of its environment and drops every capability first.
//
// With CORVANE_SCRIPTED_UI=1 every message box goes to standard error
// instead of the screen (scripts and tests read it there).
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/stream_user_interface.h"
#include "app/messages.h"
#include "app/version_text.h"
#include "link/capture_setup.h"
#include "platform/privileges.h"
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

constexpr int kUsageExit = 2;

struct GuiOptions {
  std::optional<std::string> simulate;
  int exitNow = -1;  // >= 0: the options were answered (help, version, an error); exit with it
};

// The options through QCommandLineParser, before any application object
// exists: nothing here loads a plugin.
GuiOptions parseOptions(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Corvane Utility: HomePlug powerline adapters"));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the version and the versions of the libraries."));
  const QCommandLineOption simulate(QStringLiteral("simulate"),
                                    QStringLiteral("Work on the simulated powerline network SCENARIO."),
                                    QStringLiteral("SCENARIO"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(simulate);
  GuiOptions options;
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString problem = parser.positionalArguments().isEmpty()
                                ? parser.errorText()
                                : QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]);
    std::fprintf(stderr, "corvane: %s\nTry \"corvane --help\".\n", qPrintable(problem));
    options.exitNow = kUsageExit;
    return options;
  }
  if (parser.isSet(help)) {
    std::fputs("Usage: corvane [--simulate SCENARIO]\nCorvane Utility: HomePlug powerline adapters.\n\n"
               "Options:\n"
               "  --simulate SCENARIO  work on a simulated powerline network (home-av, private-av,\n"
               "                       turbo, hp1, two-cards, or a JSON file)\n"
               "  -h, --help           this help\n"
               "  --version            the version and the versions of the libraries\n\n"
               "The working folder is the current folder; corvane-launch starts the program in the\n"
               "per-user folder ~/.local/share/corvane. The cards are reached through the capture\n"
               "helper, which members of the group corvane may run.\n",
               stdout);
    options.exitNow = 0;
  } else if (parser.isSet(version)) {
    std::fputs(corvane::app::versionText("corvane", std::string("Qt ") + qVersion() + "\n").c_str(), stdout);
    options.exitNow = 0;
  }
  if (parser.isSet(simulate)) options.simulate = parser.value(simulate).toStdString();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const GuiOptions guiOptions = parseOptions(argc, argv);
  if (guiOptions.exitNow >= 0) return guiOptions.exitNow;

  // Still one thread, no plugin loaded: capture goes to the helper, the
  // capabilities go for good, and Qt never sees a plugin path of the user's.
  if (corvane::privileges::startedPrivileged()) corvane::privileges::forgetPluginPaths();
  corvane::link::CaptureSetup capture;
  if (!guiOptions.simulate) capture = corvane::link::setUpCapture(corvane::app::currentProgramPath());
  corvane::link::dropCapabilities("corvane");

  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("com.example.corvane"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("corvane"), QIcon(QStringLiteral(":/corvane/device-48.png"))));

  corvane::app::SessionOptions options;
  options.simulateScenario = guiOptions.simulate;
  options.simulatorFactory = corvane::sim::makeSimulatedBackend;
  options.knownScenarios = corvane::sim::scenarioNames();
  if (capture.backend) {
    options.backend = std::move(capture.backend);
    options.permissionAdvice = capture.advice;
  }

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

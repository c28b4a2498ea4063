// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/session.h"
#include "app/startup.h"
#include "app/messages.h"
#include "app/stream_user_interface.h"
#include "app/version_text.h"
#include "link/capture_setup.h"
#include "platform/privileges.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"
#include "ui/program_window.h"
#include "ui/qt_user_interface.h"
#include "ui/translation.h"

namespace {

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
  // The system's language: the program's own texts and Qt's (English needs none).
  corvane::ui::installTranslations(application, QLocale::system().name());
  QGuiApplication::setDesktopFileName(QStringLiteral("com.example.corvane"));
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("corvane"), QIcon(QStringLiteral(":/corvane/device-48.png"))));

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

  corvane::app::Session session(std::move(options), *ui);
  return corvane::app::runStartup(session, [&](corvane::app::Session& s) {
    // The scan engine ticks on the device worker, never on this thread.
    auto program = std::make_unique<corvane::ui::ProgramWindow>(s);
    if (qtUi) qtUi->setOwner(&program->window());
    program->window().exec();
    if (qtUi) qtUi->setOwner(nullptr);
  });
}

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

#include "app/session.h"
#include "app/startup.h"
#include "app/stream_user_interface.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"
#include "ui/program_window.h"
#include "ui/qt_user_interface.h"
#include "ui/scan_timer.h"

namespace {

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

  corvane::app::Session session(std::move(options), *ui);
  return corvane::app::runStartup(session, [&](corvane::app::Session& s) {
    // The scan engine's timer ticks on this thread; the engine starts and stops it.
    std::unique_ptr<corvane::ui::ProgramWindow> program;
    corvane::ui::ScanTimer scanTimer([&program] { program->core().discovery.scanTimerTick(); });
    program = std::make_unique<corvane::ui::ProgramWindow>(
        s, [&scanTimer](bool running, unsigned intervalMs) { scanTimer.setRunning(running, intervalMs); });
    if (qtUi) qtUi->setOwner(&program->window());
    program->window().exec();
    if (qtUi) qtUi->setOwner(nullptr);
  });
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_window.h"

#include <QTabWidget>

#include "diagnostics/diagnostics_page.h"
#include "diagnostics/discovery_input.h"
#include "diagnostics/host_info.h"
#include "diagnostics/link_page.h"
#include "qos/qos_page.h"
#include "ui/about_page.h"
#include "ui/main_page.h"
#include "ui/scan_timer.h"

namespace corvane::ui {

ProgramWindow::ProgramWindow(app::Session& session, TimerChanged timerChanged)
    : session_(session),
      core_(session),
      diagnostics_(diagnosticsServices(), diagnostics::currentHostInfo(session.programPath()), session.ui()),
      localDevice_(core_.discovery),
      upgrades_(upgrade::UpgradeEnvironment{core_.layer, session.deviceLock(), session.autoScan(), session.ui(),
                                            localDevice_, session.folders().workingFolder, {}, {},
                                            &core_.worker}),
      membership_(session, core_) {
  runScanTicksOnWorker(core_.discovery, core_.worker, std::move(timerChanged));
  window_ = std::make_unique<app::MainWindow>(QString::fromUtf8(session.preferences().programTitle),
                                              app::standardTabs(session.preferences(), pageFactories()));
}

// The pages go first; what they left posted (the database's save) runs before the device layers go.
ProgramWindow::~ProgramWindow() {
  core_.worker.setTicking(false, 0);
  window_.reset();
  mainPage_ = nullptr;
  core_.worker.waitIdle();
}

// The diagnostics of this run: the report on the device layers' tables.
diagnostics::DiagnosticsServices ProgramWindow::diagnosticsServices() {
  diagnostics::DiagnosticsServices services;
  // What the Main page shows (the worker owns the tables); nothing before the page exists.
  services.gather = [this] {
    if (!mainPage_) return diagnostics::ReportInput{};
    reported_ = mainPage_->snapshot();
    return diagnostics::reportInputOf(*reported_, reportedCards_, core_.vendors, session_.preferences());
  };
  services.deleteRecord = [this](int index) {
    if (core_.shared.deleteRecord) core_.shared.deleteRecord(index);
  };
  // The lists and the report read the Main page's snapshot, which needs no lock.
  services.lock = nullptr;
  return services;
}

// What the Main page's buttons open, and the Diagnostics lists it rebuilds.
MainPageHooks ProgramWindow::mainPageHooks() {
  MainPageHooks hooks;
  hooks.openPasswordDialog = [this](MainPage& page) { membership_.openPasswordDialog(page); };
  hooks.openAddDeviceDialog = [this](MainPage& page) { membership_.openAddDeviceDialog(page); };
  hooks.openTurboUpgradeDialog = [this](MainPage& page) { upgrades_.openTurboDialog(&page); };
  hooks.readAvConfigBlock = [this] { return upgrades_.readAvConfigBlock(); };
  hooks.openAvUpgradeDialog = [this](MainPage& page) { upgrades_.openAvDialog(&page); };
  hooks.fillDiagnosticsLists = [this] { diagnostics_.fillDiagnosticsLists(); };
  hooks.openLinkQuality = [this](const Mac& station) { openLinkPage(station); };
  return hooks;
}

// Selects the Link tab (its page is made then) and reads the station there.
void ProgramWindow::openLinkPage(const Mac& station) {
  QTabWidget& tabs = *window_->tabWidget();
  for (int tab = 0; tab < tabs.count(); ++tab) {
    if (tabs.tabText(tab) != app::MainWindow::tr("Link")) continue;
    tabs.setCurrentIndex(tab);
    if (auto* page = qobject_cast<diagnostics::LinkPage*>(window_->page(tab))) page->showStation(station);
    return;
  }
}

// The one place where the pages are plugged into the window.
app::PageFactories ProgramWindow::pageFactories() {
  const QString pictures = QString::fromStdString(session_.folders().workingFolder);
  app::PageFactories factories;
  factories.main = [this, pictures](QWidget* parent) {
    auto* page = new MainPage(MainPageContext{core_, pictures, nullptr, mainPageHooks()}, parent);
    mainPage_ = page;
    upgrades_.onFinished = [page](upgrade::UpgradeOutcome outcome) { page->upgradeFinished(outcome); };
    return page;
  };
  factories.privacy = membership_.privacyPageFactory(
      [this] {
        if (mainPage_) mainPage_->networkChangeRefresh();
      },
      [this]() -> std::shared_ptr<const discovery::ScanSnapshot> {
        return mainPage_ ? mainPage_->snapshot() : nullptr;
      });
  factories.diagnostics = diagnostics::diagnosticsPageFactory(
      {diagnostics_, session_.autoScan(), session_.preferences(), session_.folders().workingFolder, &core_.worker});
  factories.about = [this, pictures](QWidget* parent) {
    return new AboutPage(AboutPageContext{session_.preferences(), session_.autoScan(), core_.shared, session_.ui(),
                                          pictures},
                         parent);
  };
  qos::QosPageOptions qos;
  qos.worker = &core_.worker;
  factories.qos = qos::qosPageFactory(session_, qos);
  // The station list is drawn from what the Main page shows; the readings run on the worker.
  factories.link = diagnostics::linkPageFactory(
      {core_.layer, core_.discovery,
       [this] { return mainPage_ ? mainPage_->snapshot() : std::shared_ptr<const discovery::ScanSnapshot>(); },
       session_.deviceLock(), session_.ui(), pictures, core_.worker});
  return factories;
}

}  // namespace corvane::ui

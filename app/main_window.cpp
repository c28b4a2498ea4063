// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

// Builds the tab list and runs the dialog around it, making pages on demand and telling them about
// selection and closing. The constructor gives each tab an empty holder widget, and ensurePage
// puts the page into it when first needed. selectTab, reached from the tab widget's signal and
// from showEvent, sends the activation calls and moves activeIndex_, but only once shown_ is set.
// done tells the pages made so far that the window closes.
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 480;

// An unset factory or one that returns null gives a plain Page, so tab.page is never null after
// ensurePage.
Page* makePage(const PageFactory& factory, QWidget* parent) {
  Page* page = factory ? factory(parent) : nullptr;
  return page ? page : new Page(parent);
}

}  // namespace

std::vector<TabEntry> standardTabs(const store::Preferences& preferences, const PageFactories& factories) {
  std::vector<TabEntry> tabs{{MainWindow::tr("Main"), factories.main},
                             {MainWindow::tr("Privacy"), factories.privacy},
                             {MainWindow::tr("QoS"), factories.qos}};
  if (factories.link) tabs.push_back({MainWindow::tr("Link"), factories.link});
  if (preferences.diagnosticsLevel != 0) tabs.push_back({MainWindow::tr("Diagnostics"), factories.diagnostics});
  tabs.push_back({MainWindow::tr("About"), factories.about});
  return tabs;
}

MainWindow::MainWindow(const QString& caption, std::vector<TabEntry> tabs, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  tabWidget_ = new QTabWidget(this);
  tabWidget_->setAccessibleName(tr("Pages"));
  for (auto& entry : tabs) {
    // The holder takes the tab's place from the start, so an index means the same tab in
    // tabWidget_ and in tabs_.
    Tab tab{std::move(entry), new QWidget(tabWidget_), nullptr};
    auto* layout = new QVBoxLayout(tab.holder);
    layout->setContentsMargins(0, 0, 0, 0);
    tabWidget_->addTab(tab.holder, tab.entry.title);
    tabs_.push_back(std::move(tab));
  }

  auto* buttons = new QDialogButtonBox(this);
  closeButton_ = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  closeButton_->setToolTip(tr("End the program (Escape)"));
  // Enter in a page's text box must not end the program.
  closeButton_->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabWidget_);
  layout->addWidget(buttons);
  resize(kInitialWidth, kInitialHeight);

  // Runs before the signal is connected: page 0 exists early, but hears onActivated only from
  // showEvent.
  if (!tabs_.empty()) ensurePage(0);
  connect(tabWidget_, &QTabWidget::currentChanged, this, &MainWindow::selectTab);
}

Page* MainWindow::page(int index) const {
  // selectTab relies on the range check: activeIndex_ starts at -1, so the first activation finds
  // no previous page to deactivate.
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return nullptr;
  return tabs_[index].page;
}

void MainWindow::ensurePage(int index) {
  Tab& tab = tabs_[index];
  if (tab.page) return;
  tab.page = makePage(tab.entry.factory, tab.holder);
  tab.holder->layout()->addWidget(tab.page);
}

void MainWindow::selectTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  ensurePage(index);
  // Before the window shows, a selection only creates the page; showEvent activates the current
  // tab later.
  if (!shown_ || index == activeIndex_) return;
  if (Page* previous = page(activeIndex_)) previous->onDeactivated();
  activeIndex_ = index;
  tabs_[index].page->onActivated();
}

void MainWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored, and are no new opening.
  if (event->spontaneous()) return;
  closing_ = false;
  if (shown_) return;
  // Must be set before selectTab, which otherwise returns without activating the page.
  shown_ = true;
  selectTab(tabWidget_->currentIndex());
}

void MainWindow::done(int result) {
  // Close button, Escape and close box all end up here through reject. The flag keeps a nested
  // call from telling the pages twice; showEvent clears it when the window is opened again.
  if (!closing_) {
    closing_ = true;
    for (Tab& tab : tabs_)
      if (tab.page) tab.page->onWindowClosing();
  }
  QDialog::done(result);
}

}  // namespace corvane::app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tabbed main window: Main, Privacy, QoS, Diagnostics (when the
// preferences ask for it) and About, a single "Close" button that ends the
// program like the close box and Escape, and a minimize button. Only the
// first page exists at first; each other page is made by its factory the
// first time its tab is selected.
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "app/page.h"
#include "store/preferences.h"

class QPushButton;
class QShowEvent;
class QTabWidget;

namespace corvane::app {

// Makes one page as a child of parent.
using PageFactory = std::function<Page*(QWidget* parent)>;

// One factory per tab; an unset one gives an empty page.
struct PageFactories {
  PageFactory main;
  PageFactory privacy;
  PageFactory qos;
  PageFactory diagnostics;
  PageFactory about;
  PageFactory link;  // unset: no Link tab; shown after QoS
};

struct TabEntry {
  QString title;
  PageFactory factory;
};

// The tabs in their order; Diagnostics only when diagnosticsLevel is not 0.
std::vector<TabEntry> standardTabs(const store::Preferences& preferences, const PageFactories& factories);

class MainWindow final : public QDialog {
  Q_OBJECT
 public:
  MainWindow(const QString& caption, std::vector<TabEntry> tabs, QWidget* parent = nullptr);

  QTabWidget* tabWidget() const { return tabWidget_; }
  QPushButton* closeButton() const { return closeButton_; }
  // The page of a tab, nullptr until it has been created.
  Page* page(int index) const;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Tab {
    TabEntry entry;
    QWidget* holder = nullptr;
    Page* page = nullptr;
  };

  void ensurePage(int index);
  void selectTab(int index);

  QTabWidget* tabWidget_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  std::vector<Tab> tabs_;
  int activeIndex_ = -1;  // the tab whose page was last told it is active
  bool shown_ = false;
  bool closing_ = false;
};

}  // namespace corvane::app

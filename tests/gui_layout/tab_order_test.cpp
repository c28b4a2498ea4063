// SPDX-License-Identifier: GPL-3.0-or-later
// Tab walks every page and dialog in reading order: down the page, and
// left to right along a row, each field before the button that belongs to it.
// The chain is walked as Tab walks it (controls that take focus by Tab,
// shown, no focus proxy), disabled controls included, since the order is the
// same whether or not they are enabled at the moment.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <functional>

#include "security/add_device_dialog.h"
#include "security/password_dialog.h"
#include "upgrade/av_files_dialog.h"
#include "upgrade/turbo_files_dialog.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

// A control by its object name, else its accessible name, else its button text, else its class.
QString nameOf(const QWidget& w) {
  if (!w.objectName().isEmpty()) return w.objectName();
  if (!w.accessibleName().isEmpty()) return w.accessibleName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) return QString(button->text()).remove('&');
  return w.metaObject()->className();
}

// The controls of `top` in the order Tab reaches them, starting after `top`.
QStringList focusChain(QWidget& top) {
  QStringList chain;
  QWidget* w = &top;
  for (int i = 0; i < 500; ++i) {
    w = w->nextInFocusChain();
    if (w == &top) break;
    if (!top.isAncestorOf(w) || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisibleTo(&top) ||
        w->focusProxy())
      continue;
    chain << nameOf(*w);
  }
  return chain;
}

TEST(TabOrder, EveryPageAndDialogInReadingOrder) {
  TempFolder folder;
  WindowBench bench(folder, "home-av");
  bench.fullSteps(2);
  auto& core = bench.program->core();
  security::DeviceDialogServices services;
  services.flow = &bench.program->membership().workflow();
  const auto tab = [&](const QString& title) {
    return [&bench, title](const std::function<void(QWidget&)>& walk) {
      QTabWidget& tabs = *bench.window().tabWidget();
      for (int i = 0; i < tabs.count(); ++i)
        if (tabs.tabText(i) == title) tabs.setCurrentIndex(i);
      QApplication::processEvents();
      ASSERT_EQ(tabs.tabText(tabs.currentIndex()), title);
      walk(*tabs.currentWidget());
    };
  };
  const auto shown = [](auto make) {
    return [make](const std::function<void(QWidget&)>& walk) {
      auto widget = make();
      widget->show();
      QApplication::processEvents();
      walk(*widget);
    };
  };

  struct Case {
    const char* page;
    std::function<void(const std::function<void(QWidget&)>&)> show;
    QStringList chain;
  } cases[] = {
      {"Main", tab("Main"),
       {"Local devices", "Connect", "Upgrade Firmware...", "Powerline devices", "Rename", "Enter Password...", "Add...",
        "Scan"}},
      {"Privacy", tab("Privacy"), {"networkName", "useDefault", "setLocalOnly", "setAllDevices"}},
      {"QoS", tab("QoS"),
       {"setByIp", "setByMac", "ipList", "ipBox", "priorityBox", "addModifyButton", "deleteButton", "applyButton"}},
      {"Diagnostics", tab("Diagnostics"),
       {"systemList", "historyList", "deleteButton", "saveReportButton", "printReportButton"}},
      {"About", tab("About"), {"https://www.example.com/corvane", "AutoScan"}},
      {"Link", tab("Link"),
       {"stations", "Refresh", "Cancel", "Save as PNG...", "Restart the adapter",
        "Factory settings of the local adapter", "plot", "counters"}},
      {"Add Device", shown([&] { return std::make_unique<security::AddDeviceDialog>(services); }),
       {"deviceName", "password", "OK", "Cancel"}},
      {"Set Device Password", shown([&] {
         return std::make_unique<security::PasswordDialog>(
             services, security::SelectedDevice{"Device 2", "00:B0:52:5C:A0:02"}, core.database.recordCount());
       }),
       {"password", "OK", "Cancel"}},
      {"AV upgrade files", shown([&] { return std::make_unique<upgrade::AvFilesDialog>(bench.program->upgrades()); }),
       {"pibEdit", "pibBrowse", "nvmEdit", "nvmBrowse", "okButton", "cancelButton"}},
      {"Turbo upgrade files",
       shown([&] { return std::make_unique<upgrade::TurboFilesDialog>(bench.program->upgrades()); }),
       {"configEdit", "configBrowse", "imageEdit", "imageBrowse", "okButton", "cancelButton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    c.show([&](QWidget& top) {
      EXPECT_EQ(focusChain(top).join(" > ").toStdString(), c.chain.join(" > ").toStdString());
    });
  }
}

}  // namespace
}  // namespace corvane::test

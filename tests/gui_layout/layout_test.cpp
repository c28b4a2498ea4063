// SPDX-License-Identifier: GPL-3.0-or-later
// Every page of the window and every dialog, on each simulated network and
// without an adapter or permission, at the application's font and at twice
// its size: each focusable widget has an accessible name, each button a
// mnemonic of its own and a tooltip, and no label, button or list column is
// narrower than its text. (The suite also runs this program at
// QT_SCALE_FACTOR=2.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QTabWidget>

#include "security/add_device_dialog.h"
#include "security/password_dialog.h"
#include "security/privacy.h"
#include "security/privacy_page.h"
#include "ui/operation_runner.h"
#include "support/qt_environment.h"
#include "upgrade/av_files_dialog.h"
#include "upgrade/av_progress_dialog.h"
#include "upgrade/turbo_files_dialog.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

// Being a namespace-scope initializer, this registers the environment before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const char kNoAdapter[] = R"({"name":"empty","cards":[{}],"devices":[]})";

// The application font at a size factor while it lives.
class FontScale {
 public:
  // Needs an application font sized in points: pointSizeF() returns -1 for one sized in pixels.
  explicit FontScale(double factor) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSizeF(saved_.pointSizeF() * factor);
    QApplication::setFont(font);
  }
  // Without this the factors would compound, each later test scaling an already scaled font.
  ~FontScale() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

// The walks write to a list of their own first, so the prefix goes only on lines found in this
// call and not on those already in findings.
void walkBoth(QWidget& top, const QString& where, Findings& findings) {
  Findings here;
  walkAccessibility(top, here);
  walkTruncation(top, here);
  for (const QString& line : here.lines) findings.add(where + ": " + line);
}

struct Network {
  const char* scenario;
  bool notPermitted = false;
};

class Layout : public ::testing::TestWithParam<double> {};

TEST_P(Layout, EveryPageOnEveryNetwork) {
  // Declared ahead of the bench, so widgets are built with the scaled font and are gone before the
  // old one returns.
  FontScale scale(GetParam());
  const Network networks[] = {{"home-av"}, {"private-av"}, {"turbo"}, {"hp1"},
                              {"two-cards"}, {kNoAdapter}, {"home-av", true}};
  for (const Network& network : networks) {
    // Keeps a JSON scenario from filling the failure message: kNoAdapter is cut to {"name":"emp,
    // while "private-av" with its 10 characters stays whole.
    const QString name = QString::fromLatin1(network.scenario).left(12) + (network.notPermitted ? " (no permission)" : "");
    TempFolder folder;
    WindowBench bench(folder, network.scenario, [&](sim::SimulatedNetwork& simulated) {
      // Goes in through the bench's beforeStart hook, since the window is already built and shown
      // once the constructor returns.
      if (network.notPermitted) simulated.wire().setOpenFailure("sim0", true);
    });
    bench.fullSteps(2);
    Findings findings;
    QTabWidget& tabs = *bench.window().tabWidget();
    for (int tab = 0; tab < tabs.count(); ++tab) {
      tabs.setCurrentIndex(tab);
      // Lets the newly chosen page get its layout before its widths are measured.
      QApplication::processEvents();
      // Walks the whole window, not just the page, so a mnemonic shared by a page's button and one
      // outside the tabs counts as a clash.
      walkBoth(bench.window(), name + " / " + tabs.tabText(tab), findings);
    }
    EXPECT_TRUE(findings.lines.isEmpty()) << findings.lines.join('\n').toStdString();
  }
}

TEST_P(Layout, EveryDialog) {
  FontScale scale(GetParam());
  TempFolder folder;
  WindowBench bench(folder, "hp1");
  bench.fullSteps(2);
  Findings findings;
  security::DeviceDialogServices services;
  services.flow = &bench.program->membership().workflow();
  {
    security::AddDeviceDialog dialog(services);
    // The walks look at shown widgets only, so an unshown dialog would pass with nothing examined.
    dialog.show();
    walkBoth(dialog, "Add Device", findings);
  }
  {
    const int index = bench.program->core().database.recordCount();
    security::PasswordDialog dialog(services, {"Device 2", "00:0B:3B:4E:10:02"}, index);
    dialog.show();
    walkBoth(dialog, "Set Device Password", findings);
  }
  {
    upgrade::AvFilesDialog dialog(bench.program->upgrades());
    dialog.show();
    walkBoth(dialog, "AV files", findings);
  }
  {
    upgrade::TurboFilesDialog dialog(bench.program->upgrades());
    dialog.show();
    walkBoth(dialog, "Turbo files", findings);
  }
  {
    upgrade::AvProgressDialog dialog(bench.program->upgrades(), nullptr);
    dialog.show();
    walkBoth(dialog, "Upgrade progress", findings);
  }
  {
    auto control = std::make_shared<app::OperationControl>(security::kSetAllDevicesOperation);
    // A full device name and address makes the step text long enough to test the label's width.
    control->setStep(composedText(security::kSettingDeviceStep, {"Device 12 (00:B0:52:5C:A0:03)", "2", "3"}));
    ui::OperationDialog dialog(control, true, nullptr);
    dialog.showStep();
    dialog.show();
    walkBoth(dialog, "Operation progress", findings);
  }
  EXPECT_TRUE(findings.lines.isEmpty()) << findings.lines.join('\n').toStdString();
}

// Test names must be unique within the suite, so a third factor needs a name of its own: 1.5 would
// also come out as DoubleFont.
INSTANTIATE_TEST_SUITE_P(Fonts, Layout, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? "DefaultFont" : "DoubleFont"; });

}  // namespace
}  // namespace corvane::test

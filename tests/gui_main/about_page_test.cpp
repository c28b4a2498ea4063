// SPDX-License-Identifier: GPL-3.0-or-later
// The About page: its texts, the maker's address, and the AutoScan box that
// switches automatic scanning for this run only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <QDate>
#include <QLocale>

#include "main_page_bench.h"
#include "platform/version.h"

namespace corvane::ui {
namespace {

using test::MainPageBench;
using test::TempDir;

// Checks the About page inside a complete MainPageBench started on a temporary folder, with
// preferences supplied where a test needs its own. The first test compares the labels with those
// preferences and the program's constants, then clicks the address. The second toggles the
// AutoScan box, follows the effect into the session, the shared state and the Main page's status
// line, and starts further benches to see what outlives a run.
TEST(AboutPage, ShowsTheProgramTheMakerAndOpensItsAddress) {
  TempDir folder;
  store::Preferences prefs = store::defaultPreferences();
  store::setText(prefs.programTitle, "Acme Powerline");
  store::setText(prefs.makerWebAddress, "https://acme.example/support");
  store::setText(prefs.noticeText, "Made by Acme.");
  MainPageBench bench(folder, "home-av", &prefs);
  AboutPage& about = bench.about();
  EXPECT_EQ(about.programName()->text(), "Acme Powerline");
  EXPECT_EQ(about.version()->text(), kProgramVersion);
  EXPECT_EQ(about.notice()->text(), "Made by Acme.");
  EXPECT_EQ(about.releaseLabel()->text(),
            "Released: " + QLocale().toString(QDate::fromString(kReleaseDate, Qt::ISODate), QLocale::LongFormat));
  EXPECT_EQ(about.webAddress()->text(), "https://acme.example/support");
  about.webAddress()->click();
  EXPECT_EQ(bench.ui.openedUrls(), std::vector<std::string>{"https://acme.example/support"});
  EXPECT_TRUE(bench.ui.messages().empty());
}

TEST(AboutPage, AutoScanSwitchesScanningForThisRunOnly) {
  TempDir folder;
  {
    MainPageBench bench(folder, "home-av");
    QCheckBox* box = bench.about().autoScanBox();
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(box->isChecked());
    // The two values have opposite senses: autoScanOff is nonzero while scanning is off, and
    // shared.autoScan is then 0.
    EXPECT_NE(bench.session->autoScan().autoScanOff(), 0);
    EXPECT_EQ(bench.core->shared.autoScan, 0);
    EXPECT_EQ(bench.page().scanStatus()->text(), "Scanning paused: press Scan (F5) to look again.");
    box->click();
    EXPECT_EQ(bench.session->autoScan().autoScanOff(), 0);
    // Leaves scanning switched off when this bench ends; otherwise the checked box of the next run
    // would prove nothing.
    box->click();
  }
  // The preferences file was never written: the next run follows it again.
  MainPageBench again(folder, "home-av");
  // Same folder, new bench: the click from the first run must have left no trace in it.
  EXPECT_TRUE(again.about().autoScanBox()->isChecked());

  store::Preferences off = store::defaultPreferences();
  off.autoScan = 0;
  TempDir other;
  // The opposite start: with autoScan 0 in the preferences, the box begins unchecked and the
  // session begins with scanning off.
  MainPageBench quiet(other, "home-av", &off);
  EXPECT_FALSE(quiet.about().autoScanBox()->isChecked());
  EXPECT_NE(quiet.session->autoScan().autoScanOff(), 0);
}

}  // namespace
}  // namespace corvane::ui

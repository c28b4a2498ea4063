// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "store/preferences.h"
#include "support/qt_environment.h"

namespace corvane::app {
namespace {

// Drives the tabbed window with pages that record calls instead of showing anything. The fixture's
// factories count the pages they make and give them a shared journal, so a test can compare both
// how often pages were made and the order in which they heard of activation and closing. The tabs
// come from standardTabs, fed with default preferences and a chosen diagnostics level. The Qt
// environment is registered during static initialisation, because googletest must know it before
// the tests run.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// A page that writes what it is told into a shared journal.
class JournalPage final : public Page {
 public:
  JournalPage(std::string name, std::vector<std::string>& journal, QWidget* parent)
      : Page(parent), name_(std::move(name)), journal_(journal) {}
  void onActivated() override { journal_.push_back(name_ + " activated"); }
  void onDeactivated() override { journal_.push_back(name_ + " deactivated"); }
  void onWindowClosing() override { journal_.push_back(name_ + " closing"); }

 private:
  std::string name_;
  // A reference, so the journal must outlive the page; the fixture owns it and the windows are
  // locals of the test bodies.
  std::vector<std::string>& journal_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  PageFactory journalFactory(const std::string& name) {
    return [this, name](QWidget* parent) -> Page* {
      // Counted when the window calls the factory, not when the factory is built, which is what
      // lets a test see that a page was made late.
      ++created_[name];
      return new JournalPage(name, journal_, parent);
    };
  }
  PageFactories factories() {
    // The entries are matched by position, and the last one is left unset.
    return {journalFactory("Main"), journalFactory("Privacy"), journalFactory("QoS"),
            journalFactory("Diagnostics"), journalFactory("About"), {}};
  }
  std::vector<TabEntry> tabsFor(std::uint16_t diagnosticsLevel) {
    store::Preferences p = store::defaultPreferences();
    p.diagnosticsLevel = diagnosticsLevel;
    return standardTabs(p, factories());
  }
  static QStringList titles(const MainWindow& window) {
    QStringList out;
    for (int i = 0; i < window.tabWidget()->count(); ++i) out << window.tabWidget()->tabText(i);
    return out;
  }

  std::vector<std::string> journal_;
  std::map<std::string, int> created_;
};

TEST_F(MainWindowTest, DiagnosticsTabFollowsThePreferences) {
  // Levels 1 and 20 give the same tabs: Diagnostics is shown for either, and zero hides it.
  const struct {
    std::uint16_t level;
    QStringList tabs;
  } cases[] = {
      {0, {"Main", "Privacy", "QoS", "About"}},
      {1, {"Main", "Privacy", "QoS", "Diagnostics", "About"}},
      {20, {"Main", "Privacy", "QoS", "Diagnostics", "About"}},
  };
  for (const auto& c : cases) {
    MainWindow window("Corvane Utility", tabsFor(c.level));
    EXPECT_EQ(titles(window), c.tabs) << c.level;
  }
}

TEST_F(MainWindowTest, CaptionMinimizeButtonAndASingleCloseButton) {
  MainWindow window("Acme Link", tabsFor(1));
  EXPECT_EQ(window.windowTitle(), "Acme Link");
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  const auto buttons = window.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "&Close");
  EXPECT_EQ(window.tabWidget()->currentIndex(), 0);
}

TEST_F(MainWindowTest, PagesAreMadeOnFirstSelectionOnly) {
  MainWindow window("Corvane Utility", tabsFor(1));
  // The first tab's page exists as soon as the window is constructed, before it is shown.
  EXPECT_EQ(created_, (std::map<std::string, int>{{"Main", 1}}));
  EXPECT_NE(window.page(0), nullptr);
  EXPECT_EQ(window.page(2), nullptr);
  window.show();
  window.tabWidget()->setCurrentIndex(2);
  window.tabWidget()->setCurrentIndex(0);
  // The second visit to tab 2 must reuse its page, so the QoS count stays at 1.
  window.tabWidget()->setCurrentIndex(2);
  EXPECT_EQ(created_, (std::map<std::string, int>{{"Main", 1}, {"QoS", 1}}));
  EXPECT_NE(window.page(2), nullptr);
  EXPECT_EQ(window.page(1), nullptr);
}

TEST_F(MainWindowTest, PagesHearActivationAndClosing) {
  MainWindow window("Corvane Utility", tabsFor(0));
  window.show();
  window.tabWidget()->setCurrentIndex(3);  // About
  window.closeButton()->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Rejected);
  // Closing reaches both pages made so far, including the hidden Main, and sends About no
  // deactivation first. Privacy and QoS were never selected, so they have no page to tell.
  EXPECT_EQ(journal_, (std::vector<std::string>{"Main activated", "Main deactivated", "About activated",
                                                "Main closing", "About closing"}));
}

TEST_F(MainWindowTest, EscapeAndTheCloseBoxEndTheWindowLikeClose) {
  for (const bool escape : {true, false}) {
    // Both rounds share the fixture's journal, so the first round's entries have to go.
    journal_.clear();
    MainWindow window("Corvane Utility", tabsFor(1));
    window.show();
    if (escape) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&window, &press);
    } else {
      window.close();
    }
    EXPECT_FALSE(window.isVisible()) << escape;
    EXPECT_EQ(journal_, (std::vector<std::string>{"Main activated", "Main closing"})) << escape;
  }
}

TEST_F(MainWindowTest, UnsetFactoryGivesAnEmptyPage) {
  MainWindow window("Corvane Utility", standardTabs(store::defaultPreferences(), PageFactories{}));
  window.show();
  // Index 4 exists only with the Diagnostics tab present, so this relies on the default
  // preferences showing it.
  window.tabWidget()->setCurrentIndex(4);
  EXPECT_NE(window.page(4), nullptr);
}

}  // namespace
}  // namespace corvane::app

// The README's pictures: every page of the window on the built-in home
// network, in a light and a dark Fusion palette and in German. Runs only
// when CORVANE_SCREENSHOTS names the folder to write them to:
//   CORVANE_SCREENSHOTS=$PWD/docs build/tests/test_gui_layout --gtest_filter='Screenshots.*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTranslator>
#include <filesystem>

#include "diagnostics/link_page.h"
#include "ui/translation.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

// Saves one PNG per tab for a light, a dark and a German variant, each from a newly built window.
// Style, palette and translators belong to the whole application, so the test sets them before
// each call of grabEveryPage and the window is created with them in force. The order matters: the
// light palette is put back before the German pass, and the translators are removed after it.
QPalette darkPalette() {
  QPalette dark;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(127, 127, 127);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::red);
  dark.setColor(QPalette::Link, QColor(110, 170, 255));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::Mid, QColor(80, 80, 84));
  // setColor without a group sets the role for all groups, so the disabled text colours have to
  // come after the calls above or they would be overwritten.
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, disabled);
  return dark;
}

void removeTranslations() {
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

void grabEveryPage(const QString& folder, const QString& variant) {
  TempFolder working;
  // The maker's pictures, as an installed copy's working folder has them.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/data"))
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), working.file(entry.path().filename()));
  WindowBench bench(working, "home-av");
  bench.fullSteps(2);
  bench.window().resize(760, 560);
  QTabWidget& tabs = *bench.window().tabWidget();
  const QStringList names{"main", "privacy", "qos", "link", "diagnostics", "about"};
  for (int tab = 0; tab < tabs.count() && tab < names.size(); ++tab) {
    tabs.setCurrentIndex(tab);
    QApplication::processEvents();
    if (auto* link = qobject_cast<diagnostics::LinkPage*>(bench.window().page(tab))) {
      // The Link page with a reading: the station of the home network's best link.
      bench.settle();
      link->stations()->setCurrentIndex(link->stations()->findData(QStringLiteral("00:B0:52:5C:A0:03")));
      link->refresh();
      for (int round = 0; round < 200 && link->reading(); ++round) bench.settle();
    }
    const QString file = folder + "/screenshot-" + names[tab] + "-" + variant + ".png";
    EXPECT_TRUE(bench.window().grab().save(file)) << file.toStdString();
  }
}

TEST(Screenshots, EveryPageLightDarkAndGerman) {
  const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QPalette light = QApplication::style()->standardPalette();
  // As the program starts: in English its catalogue gives the plural forms ("1 slot", "3 exchanges").
  ui::installTranslations(*qApp, "en_US");
  QApplication::setPalette(light);
  grabEveryPage(folder, "light");
  QApplication::setPalette(darkPalette());
  grabEveryPage(folder, "dark");
  QApplication::setPalette(light);
  removeTranslations();
  ASSERT_TRUE(ui::installTranslations(*qApp, "de_DE"));
  grabEveryPage(folder, "german");
  removeTranslations();
}

}  // namespace
}  // namespace corvane::test

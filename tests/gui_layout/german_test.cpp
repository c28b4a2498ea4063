// SPDX-License-Identifier: GPL-3.0-or-later
// The German translation: lupdate finds no text of the sources without its
// German one, the core's texts are found where the GUI shows them, and with
// German loaded every page and dialog shows German texts, none clipped, with
// mnemonics still unique. And English, the source language, has the forms
// of every text with a count.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/messages.h"
#include "link/capture_setup.h"
#include "platform/translatable.h"
#include "qos/qos_page.h"
#include "security/privacy.h"
#include "ui/status_line.h"
#include "ui/translation.h"
#include "upgrade/adapter_care.h"
#include "upgrade/upgrade_texts.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

const std::string kTsFile = std::string(CORVANE_SOURCE_DIR) + "/translations/corvane_de.ts";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

QString unescaped(const std::string& xml) {
  QString text = QString::fromStdString(xml);
  text.replace("&quot;", "\"").replace("&apos;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
  return text;
}

struct Entry {
  QString context;
  QString source;
  QString translation;
};

std::vector<Entry> entriesOf(const std::string& ts) {
  std::vector<Entry> entries;
  const std::regex context("<context>\\s*<name>(.*?)</name>([\\s\\S]*?)</context>");
  const std::regex message("<source>([\\s\\S]*?)</source>\\s*<translation[^>]*>([\\s\\S]*?)</translation>");
  for (auto c = std::sregex_iterator(ts.begin(), ts.end(), context); c != std::sregex_iterator(); ++c) {
    const std::string body = (*c)[2];
    for (auto m = std::sregex_iterator(body.begin(), body.end(), message); m != std::sregex_iterator(); ++m)
      entries.push_back({unescaped((*c)[1]), unescaped((*m)[1]), unescaped((*m)[2])});
  }
  return entries;
}

// German loaded for the test program, and taken away after it.
class German : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ui::installTranslations(*qApp, "de_DE")); }
  static void TearDownTestSuite() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(translator);
  }
};

// The .ts file as lupdate leaves it after reading the sources, with the
// options the build's update_translations target gives it; empty when there
// is no lupdate.
std::string updatedByLupdate(const std::string& tsFile, const QStringList& moreOptions = {}) {
  const QString lupdate = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lupdate";
  if (!std::filesystem::exists(lupdate.toStdString())) return {};
  // A copy: the check must not change the source tree.
  const TempFolder folder;
  const std::string copy = folder.file(std::filesystem::path(tsFile).filename().string());
  std::filesystem::copy_file(tsFile, copy);
  // As the build's update_translations target runs it; the include path
  // lets lupdate name each class with its namespace.
  QStringList arguments{"-tr-function-alias", "QT_TR_NOOP+=CORVANE_TEXT", "-locations", "none", "-no-obsolete",
                        "-I", CORVANE_SOURCE_DIR};
  arguments << moreOptions;
  std::ifstream sources(std::string(CORVANE_BINARY_DIR) + "/translated_sources.txt");
  for (std::string line; std::getline(sources, line);)
    if (!line.empty()) arguments << QString::fromStdString(line);
  arguments << "-ts" << QString::fromStdString(copy);
  QProcess run;
  run.start(lupdate, arguments);
  EXPECT_TRUE(run.waitForFinished(120'000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  return readText(copy);
}

TEST_F(German, LupdateFindsEveryTextTranslated) {
  const std::string updated = updatedByLupdate(kTsFile);
  if (updated.empty()) GTEST_SKIP() << "no lupdate";
  EXPECT_EQ(updated.find("type=\"unfinished\""), std::string::npos) << "texts without German: run the "
                                                                        "update_translations target and translate";
  EXPECT_EQ(updated.find("type=\"vanished\""), std::string::npos);
  EXPECT_EQ(updated, readText(kTsFile)) << "the .ts file is not up to date with the sources";
}

// English, the source language, needs the forms of every text with a count.
TEST(English, LupdateFindsEveryPluralFormGiven) {
  const std::string english = std::string(CORVANE_SOURCE_DIR) + "/translations/corvane_en.ts";
  const std::string updated = updatedByLupdate(english, {"-pluralonly"});
  if (updated.empty()) GTEST_SKIP() << "no lupdate";
  EXPECT_EQ(updated.find("type=\"unfinished\""), std::string::npos) << "a count without its English forms: run the "
                                                                        "update_translations target and give them";
  EXPECT_EQ(updated, readText(english)) << "the English .ts file is not up to date with the sources";
}

// The core's texts are collected under their namespaces; the GUI finds each
// by its English text alone.
TEST_F(German, EveryCoreTextIsFoundByItsEnglishText) {
  for (const Entry& entry : entriesOf(readText(kTsFile))) {
    if (entry.source == entry.translation) continue;
    const bool classContext = entry.context.section("::", -1).front().isUpper();
    if (classContext) continue;  // translated by the class's own tr()
    EXPECT_EQ(ui::translatedText(entry.source.toStdString()), entry.translation)
        << entry.context.toStdString() << ": " << entry.source.toStdString();
  }
}

// The shown texts that are still the English of a text that has a German one.
QStringList englishLeft(QWidget& top, const std::map<QString, QString>& german) {
  QStringList left;
  const auto check = [&](const QString& text) {
    const auto found = german.find(text);
    if (found != german.end() && found->second != text) left << text;
  };
  for (QLabel* label : top.findChildren<QLabel*>())
    if (label->isVisibleTo(&top)) check(label->text());
  for (QAbstractButton* button : top.findChildren<QAbstractButton*>())
    if (button->isVisibleTo(&top)) check(button->text());
  for (QGroupBox* box : top.findChildren<QGroupBox*>())
    if (box->isVisibleTo(&top)) check(box->title());
  for (QTreeWidget* list : top.findChildren<QTreeWidget*>())
    if (list->isVisibleTo(&top))
      for (int column = 0; column < list->columnCount(); ++column) check(list->headerItem()->text(column));
  for (QTabWidget* tabs : top.findChildren<QTabWidget*>())
    for (int tab = 0; tab < tabs->count(); ++tab) check(tabs->tabText(tab));
  return left;
}

TEST_F(German, EveryPageIsGermanAndNothingIsClipped) {
  std::map<QString, QString> german;
  for (const Entry& entry : entriesOf(readText(kTsFile))) german[entry.source] = entry.translation;
  for (const char* scenario : {"home-av", "turbo", "hp1"}) {
    TempFolder folder;
    WindowBench bench(folder, scenario);
    bench.fullSteps(2);
    QTabWidget& tabs = *bench.window().tabWidget();
    EXPECT_EQ(tabs.tabText(0), "Start");
    for (int tab = 0; tab < tabs.count(); ++tab) {
      tabs.setCurrentIndex(tab);
      QApplication::processEvents();
      const QString where = QString::fromLatin1(scenario) + " / " + tabs.tabText(tab);
      EXPECT_TRUE(englishLeft(bench.window(), german).isEmpty())
          << where.toStdString() << ": " << englishLeft(bench.window(), german).join(" | ").toStdString();
      Findings findings;
      walkAccessibility(bench.window(), findings);
      walkTruncation(bench.window(), findings);
      EXPECT_TRUE(findings.lines.isEmpty()) << where.toStdString() << ": " << findings.lines.join('\n').toStdString();
    }
  }
}

// Texts put together while the program runs (an address, a chip's name, a
// count inside) never match a whole entry of the catalogue, so the walk above
// cannot see them: each is shown here as the GUI shows it, and no English
// wording of it may remain.
TEST_F(German, TextsComposedAtRunTimeAreGerman) {
  struct Shown {
    std::string what;
    QString german;   // as the GUI shows it, German loaded
    QString english;  // the English wording that must not remain in it
  };
  std::vector<Shown> shown;
  const auto english = [](const std::string& message) { return QString::fromStdString(shownText(message)); };

  link::PermissionAdvice join{link::PermissionAdvice::Fix::JoinGroup, "corvane", {}, {}};
  link::PermissionAdvice setcap{link::PermissionAdvice::Fix::SetCapability, {}, "/opt/corvane/corvane-capture", {}};
  link::PermissionAdvice root{link::PermissionAdvice::Fix::RunAsRoot, {}, {}, "/opt/corvane/corvane"};
  for (const auto& [name, advice] : {std::pair{"join the group", join}, {"set the capability", setcap},
                                     {"run as root", root}}) {
    shown.push_back({std::string("start-up box, ") + name,
                     ui::translatedMessage(app::captureNotPermittedText("Corvane Utility", advice)),
                     english(link::permissionFixText(advice))});
    shown.push_back({std::string("status line advice, ") + name,
                     ui::translatedMessage(link::permissionFixLine(advice)), english(link::permissionFixLine(advice))});
  }
  {
    TempFolder folder;
    WindowBench bench(folder, "home-av", [](sim::SimulatedNetwork& network) { network.wire().setOpenFailure("sim0", true); });
    bench.fullSteps(2);
    auto* line = bench.window().findChild<ui::StatusLine*>();
    ASSERT_NE(line, nullptr);
    shown.push_back({"status line without permission", line->scanState()->text(),
                     english(link::permissionFixLine(bench.session->permissionAdvice()))});
  }
  shown.push_back({"Set All Devices, some not added",
                   ui::translatedMessage(security::someDevicesFailedText({"Device 3 (00:B0:52:5C:A0:03)"})),
                   english(security::someDevicesFailedText({"Device 3 (00:B0:52:5C:A0:03)"})).section('\n', 0, 0)});
  shown.push_back({"upgrade refused for a chip", ui::translatedMessage(upgrade::unknownUpgradePathText("QCA7000")),
                   english(upgrade::unknownUpgradePathText("QCA7000")).section(" QCA7000", 0, 0)});
  for (const upgrade::CareOutcome outcome :
       {upgrade::CareOutcome::NoAnswer, upgrade::CareOutcome::Refused, upgrade::CareOutcome::NotBack,
        upgrade::CareOutcome::Stopped}) {
    const std::string text = upgrade::careProblemText(outcome, "Neustart");
    shown.push_back({"care problem " + std::to_string(static_cast<int>(outcome)), ui::translatedMessage(text),
                     english(text).section("Neustart: ", 1)});
  }
  {
    TempFolder folder;
    WindowBench bench(folder, "home-av");
    bench.fullSteps(1);
    QTabWidget& tabs = *bench.window().tabWidget();
    for (int tab = 0; tab < tabs.count(); ++tab)
      if (tabs.tabText(tab) == "QoS") tabs.setCurrentIndex(tab);
    QApplication::processEvents();
    auto* priorities = bench.window().findChild<QComboBox*>("priorityBox");
    ASSERT_NE(priorities, nullptr);
    shown.push_back({"QoS priority", priorities->itemText(0), "High"});
    shown.push_back({"QoS priority", priorities->itemText(3), "Low"});
    auto* page = bench.window().findChild<qos::QosPage*>();
    ASSERT_NE(page, nullptr);
    page->engine().refreshQosStations();
    shown.push_back({"QoS progress", page->findChild<QLabel*>("statusText")->text(), "Refresh"});
  }

  for (const Shown& s : shown) {
    SCOPED_TRACE(s.what);
    ASSERT_FALSE(s.english.isEmpty());
    EXPECT_FALSE(s.german.contains(s.english)) << s.german.toStdString();
  }
}

}  // namespace
}  // namespace corvane::test

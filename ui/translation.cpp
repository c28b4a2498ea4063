// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/translatable.h"

namespace corvane::ui {

namespace {

// The contexts lupdate files the marked texts under: their namespace, or
// the struct whose initialiser holds them, or "std" after a declaration of
// a function that returns a std:: type (lupdate's reading of such a line).
// The German test finds every core text through this list.
constexpr const char* kCoreContexts[] = {
    "corvane::app",   "corvane::security", "corvane::upgrade", "corvane::qos", "corvane::diagnostics",
    "corvane::discovery", "corvane::link", "corvane::store",   "corvane::ui",  "corvane::ui::RemoteColumnSpec",
    "std"};

}  // namespace

QString translatedText(std::string_view coreText) {
  const QByteArray source(coreText.data(), static_cast<qsizetype>(coreText.size()));
  for (const char* context : kCoreContexts) {
    const QString translated = QCoreApplication::translate(context, source.constData());
    if (translated != QString::fromUtf8(source)) return translated;
  }
  return QString::fromUtf8(source);
}

QString translatedMessage(std::string_view message) {
  return QString::fromStdString(
      shownText(message, [](std::string_view templ) { return translatedText(templ).toStdString(); }));
}

bool installTranslations(QCoreApplication& application, const QString& locale) {
  const QLocale wanted(locale);
  auto* qt = new QTranslator(&application);
  if (qt->load(wanted, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  auto* own = new QTranslator(&application);
  const bool found = own->load(wanted, QStringLiteral("corvane"), QStringLiteral("_"), QStringLiteral(":/i18n"));
  // Without a catalogue of its own the program speaks English, whose catalogue holds its plural forms.
  if (found || own->load(QStringLiteral(":/i18n/corvane_en")))
    QCoreApplication::installTranslator(own);
  else
    delete own;
  return found;
}

}  // namespace corvane::ui

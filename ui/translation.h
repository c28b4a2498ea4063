// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The GUI's side of translation: the core's marked texts looked up in the
// loaded translations, and the loading itself (the program's own catalogue
// for the system's language, with Qt's own texts).
#include <QString>
#include <string_view>

class QCoreApplication;

namespace corvane::ui {

// A text of the core in the user's language, or as it is when no
// translation has it. The core's texts are collected under their
// namespace's name, so each of those is asked in turn.
QString translatedText(std::string_view coreText);
// A core message, plain or composed, with its template translated.
QString translatedMessage(std::string_view message);

// Installs the translations for `locale` (a name such as "de_DE"): Qt's own
// texts (buttons of standard dialogs) and the program's catalogue from the
// built-in resources. Returns whether the program's catalogue was found;
// English, the source language, needs none but for its plural forms, which
// are loaded also for a language without a catalogue.
bool installTranslations(QCoreApplication& application, const QString& locale);

}  // namespace corvane::ui

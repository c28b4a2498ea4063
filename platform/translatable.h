// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the Qt-free core that people read (message boxes, captions,
// status and progress texts) are marked with CORVANE_TEXT. The mark changes
// nothing here; the translators' tool collects the marked texts (it is told
// that CORVANE_TEXT works like QT_TR_NOOP), and the GUI translates a text
// where it shows it, by its English wording. The command line shows English.
//
// A text with parts that vary (a name, an address) is a composed message:
// its marked template, with %1 to %9 where the parts go, travels together
// with the parts until it is shown, so the template can be translated first.
// A part may itself be a composed message (one level deep): its template is
// translated too when the whole is shown.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#define CORVANE_TEXT(text) text

namespace corvane {

// The template and its parts in one string (parts after a separator that
// no text holds).
std::string composedText(std::string_view marked, std::initializer_list<std::string_view> parts);

// The text as shown: the template (translated by `translate` when given)
// with its parts put in; a plain text as it is, or translated.
std::string shownText(std::string_view message,
                      const std::function<std::string(std::string_view)>& translate = {});

}  // namespace corvane

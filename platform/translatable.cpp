// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translatable.h"

#include <vector>

namespace corvane {

namespace {

constexpr char kPartSeparator = '\x1F';    // ASCII unit separator
constexpr char kNestedSeparator = '\x1E';  // a composed part's own separators, while it is a part

std::string shownPart(std::string_view part, const std::function<std::string(std::string_view)>& translate) {
  if (part.find(kNestedSeparator) == std::string_view::npos) return std::string(part);
  std::string inner(part);
  for (char& c : inner)
    if (c == kNestedSeparator) c = kPartSeparator;
  return shownText(inner, translate);
}

}  // namespace

std::string composedText(std::string_view marked, std::initializer_list<std::string_view> parts) {
  std::string message(marked);
  for (std::string_view part : parts) {
    message += kPartSeparator;
    for (const char c : part) message += c == kPartSeparator ? kNestedSeparator : c;
  }
  return message;
}

std::string shownText(std::string_view message, const std::function<std::string(std::string_view)>& translate) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = message.find(kPartSeparator, start);
    pieces.push_back(message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string templ = translate ? translate(pieces[0]) : std::string(pieces[0]);
  std::string shown;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    const char next = i + 1 < templ.size() ? templ[i + 1] : '\0';
    const std::size_t part = static_cast<std::size_t>(next - '0');
    if (templ[i] == '%' && next >= '1' && next <= '9' && part < pieces.size()) {
      shown += shownPart(pieces[part], translate);
      ++i;
    } else {
      shown += templ[i];
    }
  }
  return shown;
}

}  // namespace corvane

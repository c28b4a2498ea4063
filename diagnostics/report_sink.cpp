// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/report_sink.h"

namespace corvane::diagnostics {

// The line end comes before the text, which leaves the line open for the cells that follow.
void TextSink::line(std::string_view text) {
  text_ += '\n';
  text_ += text;
}

void TextSink::cell(std::string_view text) {
  text_ += '\t';
  text_ += text;
}

void TextSink::startRemoteDevices() {
  const std::string rule(kRuleLength, '-');
  // The first line end closes the last host line; the other two leave empty lines.
  raw("\n\n\n");
  raw(kRemoteDevicesHeading);
  raw(rule);
  raw("\n");
  raw(kRemoteColumnsHeading);
  raw(rule);
}

std::vector<ListRow>& ListSink::current() {
  return current_ == ListId::System ? lists_.system : lists_.history;
}

void ListSink::line(std::string_view text) { current().push_back(ListRow{std::string(text)}); }

void ListSink::cell(std::string_view text) {
  std::vector<ListRow>& rows = current();
  // A cell before any line has no row to go to.
  if (!rows.empty()) rows.back().emplace_back(text);
}

void ListSink::startList(ListId list) {
  // The list must be switched first, because current() chooses by current_ and would otherwise
  // clear the previous list.
  current_ = list;
  current().clear();
}

}  // namespace corvane::diagnostics

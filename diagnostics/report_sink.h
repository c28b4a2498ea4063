// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the diagnostics builder writes: a text file, or the Diagnostics
// page's two lists. The builder only ever says "line" (a new line or row)
// and "cell" (the next column of that row), so both forms stay alike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::diagnostics {

// The rule under the report's headings: 142 hyphens, no line end.
inline constexpr std::size_t kRuleLength = 142;
inline constexpr char kRemoteDevicesHeading[] = "Remote Powerline Devices:\n";
inline constexpr char kRemoteColumnsHeading[] =
    "Name\t\tMAC\t\t\tPassword\t\tRate\tNetwork\t\tLast Seen\tVendor\t\tFirmware\n";

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void line(std::string_view text) = 0;
  virtual void cell(std::string_view text) = 0;
  // The report's parts begin and end; each form marks them its own way.
  virtual void startSystem() {}
  virtual void startRemoteDevices() {}
  virtual void endRemoteDevice() {}
};

// The file form: every line is "\n" and its text, every cell "\t" and its
// text. Raw text (headers, rules) is written as it is.
class TextSink final : public ReportSink {
 public:
  void line(std::string_view text) override;
  void cell(std::string_view text) override;
  // The heading of the remote device table; an empty line after each device.
  void startRemoteDevices() override;
  void endRemoteDevice() override { line(""); }
  void raw(std::string_view text) { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// One row of a list: its cells, the first column first.
using ListRow = std::vector<std::string>;

// The page's two lists: the system information and the remote device history.
struct ReportLists {
  std::vector<ListRow> system;
  std::vector<ListRow> history;
  bool operator==(const ReportLists&) const = default;
};

enum class ListId { System, History };

// The list form: a line appends a row to the current list, a cell fills the
// next column of the last row.
class ListSink final : public ReportSink {
 public:
  void line(std::string_view text) override;
  void cell(std::string_view text) override;
  // Each part empties its list and makes it the current one.
  void startSystem() override { startList(ListId::System); }
  void startRemoteDevices() override { startList(ListId::History); }
  // Empties a list and makes it the current one.
  void startList(ListId list);
  const ReportLists& lists() const { return lists_; }

 private:
  std::vector<ListRow>& current();

  ReportLists lists_;
  ListId current_ = ListId::System;
};

}  // namespace corvane::diagnostics

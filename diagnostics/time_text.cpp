// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/time_text.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace corvane::diagnostics {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kNoon = 12;
constexpr std::size_t kWeekdayPrefix = 4;  // "Wed "
constexpr std::size_t kMonthToMinutes = 12;  // "Jun 30 21:49"

std::optional<std::tm> localTime(std::int64_t time) {
  const auto t = static_cast<std::time_t>(time);
  std::tm parts{};
  // localtime_r returns null when the year does not fit in tm; callers turn that into an empty
  // text.
  if (!::localtime_r(&t, &parts)) return std::nullopt;
  return parts;
}

// The ctime form of broken-down time, the day space-padded as ctime pads it.
std::string formatCalendar(const std::tm& parts) {
  // Both values index the name tables, so one out of range gives an empty text instead of a read
  // past the end.
  if (parts.tm_wday < 0 || parts.tm_wday > 6 || parts.tm_mon < 0 || parts.tm_mon > 11) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kWeekdays[parts.tm_wday],
                kMonths[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                1900 + parts.tm_year);
  return text;
}

}  // namespace

std::string calendarText(std::int64_t time) {
  const std::optional<std::tm> parts = localTime(time);
  return parts ? formatCalendar(*parts) : std::string();
}

std::string lastSeenText(std::int64_t time, bool twelveHourTime) {
  std::optional<std::tm> parts = localTime(time);
  if (!parts) return {};
  // Taken before the hour is reduced: 21 becomes 9, which would then look like morning. Noon stays
  // 12 and gets PM.
  const bool afternoon = parts->tm_hour >= kNoon;
  if (twelveHourTime && parts->tm_hour > kNoon) parts->tm_hour -= kNoon;
  const std::string calendar = formatCalendar(*parts);
  // formatCalendar can return an empty text, and substr throws when its start lies past the end.
  if (calendar.size() < kWeekdayPrefix + kMonthToMinutes) return {};
  // From "Wed Jun 30 21:49:08 1993" this skips 4 characters and keeps 12, "Jun 30 21:49". The
  // padded day keeps these positions fixed.
  std::string text = calendar.substr(kWeekdayPrefix, kMonthToMinutes);
  if (twelveHourTime) text += afternoon ? "PM" : "AM";
  return text;
}

}  // namespace corvane::diagnostics

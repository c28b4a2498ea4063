// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Times as the report writes them: the standard calendar text (the ctime
// form, "Wed Jun 30 21:49:08 1993\n") and a record's last-seen time, in
// local time and the C locale's English names.
#include <cstdint>
#include <string>

namespace corvane::diagnostics {

// The calendar text of a time (seconds since the epoch), newline included;
// empty when the time cannot be represented.
std::string calendarText(std::int64_t time);

// Month, day, hours and minutes: "Jun 30 21:49", or with twelve-hour time
// "Jun 30 09:49PM" (00 to 11 AM, 12 and 01 to 11 PM).
std::string lastSeenText(std::int64_t time, bool twelveHourTime);

}  // namespace corvane::diagnostics

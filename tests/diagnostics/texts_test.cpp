// SPDX-License-Identifier: GPL-3.0-or-later
// The report's small texts: times, host lines, the program version, masks.
#include <gtest/gtest.h>

#include "diagnostics/host_info.h"
#include "diagnostics/secret_masks.h"
#include "diagnostics/time_text.h"
#include "platform/version.h"
#include "report_fixture.h"

namespace corvane::diagnostics::test {
namespace {

// Checks the small text functions one by one, mostly with tables of input and expected text, and
// without a network or a scan. The time tests depend on the time zone, which is set for the whole
// process, so each of them sets the zone it needs before it formats anything.
TEST(LastSeen, BothFormsAtNoonMidnightAndAfternoon) {
  useTimeZone("UTC0");
  struct Case {
    std::int64_t time;
    const char* twelveHour;
    const char* twentyFourHour;
  };
  const Case cases[] = {
      {utc(2026, 12, 18, 12, 30), "Dec 18 12:30PM", "Dec 18 12:30"},
      {utc(2026, 12, 18, 0, 15), "Dec 18 00:15AM", "Dec 18 00:15"},
      {utc(2026, 12, 18, 15, 45), "Dec 18 03:45PM", "Dec 18 15:45"},
      {utc(2026, 12, 18, 23, 59), "Dec 18 11:59PM", "Dec 18 23:59"},
      {utc(2026, 3, 5, 11, 5), "Mar  5 11:05AM", "Mar  5 11:05"},  // the day padded as ctime pads it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lastSeenText(c.time, true), c.twelveHour);
    EXPECT_EQ(lastSeenText(c.time, false), c.twentyFourHour);
  }
}

TEST(LastSeen, IsLocalTime) {
  useTimeZone("EST5");
  // EST5 is five hours behind UTC, so 12:30 becomes 07:30.
  EXPECT_EQ(lastSeenText(utc(2026, 12, 18, 12, 30), true), "Dec 18 07:30AM");
  // Five hours back from 03:00:07 crosses midnight, so the weekday and the date change as well.
  // The text carries its own line end.
  EXPECT_EQ(calendarText(utc(2026, 12, 18, 3, 0, 7)), "Thu Dec 17 22:00:07 2026\n");
  // Puts UTC back so that EST5 doesn't stay set for tests that run later.
  useTimeZone("UTC0");
}

TEST(HostTexts, OsLineProcessorAndVersion) {
  EXPECT_EQ(osPlatformText("Linux", 6, 1, 0), "OS Platform: Linux   V6.1, Build 0");
  // The first three dotted numbers count and a missing one is 0, so "4.19" gives 4, 19, 0 and a
  // fourth number is dropped. Text that doesn't begin with a number gives zeros, even if numbers
  // follow.
  const std::pair<const char*, std::array<int, 3>> releases[] = {
      {"6.1.0-18-amd64", {6, 1, 0}}, {"5.15.153.1-microsoft-standard-WSL2", {5, 15, 153}},
      {"4.19", {4, 19, 0}},          {"", {0, 0, 0}},
      {"rc-1.2", {0, 0, 0}}};
  for (const auto& [release, numbers] : releases) EXPECT_EQ(releaseNumbers(release), numbers) << release;
  EXPECT_TRUE(describeHostOs().starts_with("OS Platform: Linux   V"));

  // A machine name that isn't known gives 0, as an empty one does.
  const std::pair<const char*, int> machines[] = {
      {"x86_64", 8664}, {"i686", 586}, {"i386", 386}, {"aarch64", 0}, {"", 0}};
  for (const auto& [machine, type] : machines) EXPECT_EQ(processorTypeOf(machine), type) << machine;

  EXPECT_EQ(moduleVersionText("/nonexistent/corvane"), "Not Present");
  EXPECT_EQ(moduleVersionText(""), "Not Present");
  // This path is the running test program itself, so the version found must be the one it was
  // built with.
  EXPECT_EQ(moduleVersionText("/proc/self/exe"), kProgramVersion);
}

TEST(SecretMasks, PasswordsAndPrivateNetworkNames) {
  // The words "CHECK " and "Not " at the start stay readable and the rest is starred. Case
  // matters: "check abcd" has no such start, so all ten characters are hidden.
  const std::pair<const char*, const char*> passwords[] = {
      {"", ""}, {"abcd", "****"}, {"CHECK abcd", "CHECK ****"}, {"Not secret", "Not ******"},
      {"CHECK ", "CHECK "}, {"check abcd", "**********"}};
  for (const auto& [password, shown] : passwords) EXPECT_EQ(maskedPassword(password), shown) << password;

  // Public names match exactly, case included, so "homeplugav" counts as private. A private name
  // becomes one fixed text, which doesn't give away its length.
  const std::pair<const char*, const char*> names[] = {
      {"HomePlugAV", "HomePlugAV"}, {"HomePlug", "HomePlug"}, {"Unknown Networkname", "Unknown Networkname"},
      {"", ""}, {"Sunflower Garden", kHiddenNetworkName}, {"homeplugav", kHiddenNetworkName}};
  for (const auto& [name, shown] : names) EXPECT_EQ(shownNetworkName(name), shown) << name;
}

}  // namespace
}  // namespace corvane::diagnostics::test

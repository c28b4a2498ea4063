// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/password_rules.h"

#include <gtest/gtest.h>

#include "platform/scripted_user_interface.h"

namespace corvane::security {
namespace {

// Runs the two length checks through one table, as both fit the same function pointer type, and
// compares what each returns with what it shows. The checks report through the UserInterface they
// are given, here a scripted one that records message boxes. A passing text must leave no box, and
// a failing one exactly one error box with the wording of its own check.
TEST(PasswordRules, LengthChecksShowTheirBoxOnlyOnFailure) {
  using Check = bool (*)(UserInterface&, std::string_view);
  const std::string deviceText =
      "The Device Password Entered is Invalid.\nPlease check it and try again.";
  const std::string networkText =
      "The Network Name Entered is Invalid.\nPlease Enter a Network Name between 4 and 24 "
      "characters";
  struct Case {
    Check check;
    const std::string* message;
    // Held as std::string so that a row can carry a NUL inside: the nine-byte text counts as
    // "abc", three characters, and fails.
    std::string text;
    bool passes;
  } cases[] = {
      {checkDevicePasswordLength, &deviceText, "abc", false},
      {checkDevicePasswordLength, &deviceText, "abcd", true},
      {checkDevicePasswordLength, &deviceText, std::string(24, 'x'), true},
      {checkDevicePasswordLength, &deviceText, std::string(25, 'x'), false},
      {checkDevicePasswordLength, &deviceText, "", false},
      {checkDevicePasswordLength, &deviceText, std::string(24, '\t'),
       true},  // characters unchecked
      {checkNetworkNameLength, &networkText, "Net", false},
      {checkNetworkNameLength, &networkText, "Home", true},
      {checkNetworkNameLength, &networkText, std::string(24, '\x80'), true},
      {checkNetworkNameLength, &networkText, std::string(25, 'n'), false},
      {checkNetworkNameLength, &networkText, std::string("abc\0defgh", 9), false},  // ends at NUL
  };
  for (const auto& c : cases) {
    // A new interface for each row keeps boxes of earlier rows out of the count below.
    ScriptedUserInterface ui;
    EXPECT_EQ(c.check(ui, c.text), c.passes) << c.text.size();
    const auto messages = ui.messages();
    if (c.passes) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, *c.message);
    EXPECT_EQ(messages[0].caption, "Invalid Entry");
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages[0].buttons, MessageButtons::Ok);
  }
}

}  // namespace
}  // namespace corvane::security

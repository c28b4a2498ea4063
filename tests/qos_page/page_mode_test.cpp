// SPDX-License-Identifier: GPL-3.0-or-later
// The QoS page's modes: what each leaves enabled and shown.
#include <gtest/gtest.h>

#include "qos/page_mode.h"

namespace corvane::qos {
namespace {

// Checks pageControls, which turns a page mode and a few facts into the state of each control. It
// needs no window: the tests pass in plain values and compare the returned pairs, where the first
// flag means enabled and the second shown. View depends on the facts, while Edit and Busy are
// tried with every fact set to true.
constexpr ControlState kOn{true, true};
constexpr ControlState kOff{false, true};
constexpr ControlState kHidden{false, false};

// The list and Delete need both a card and rows: the first case has rows but no card, and they
// stay off.
TEST(PageModes, ViewFollowsTheFoundCardAndTheRows) {
  struct Case {
    const char* what;
    // After the kind of rules come whether a card was found, a flag that Apply follows in these
    // cases, and whether there are rows.
    PageFacts facts;
    ControlState editing;  // radio buttons and Add/Modify
    ControlState list;     // the list of the mode, and Delete
    ControlState apply;
  } cases[] = {
      {"no card found", {RuleKind::Ip, false, true, true}, kOff, kOff, kOn},
      {"card, no rows", {RuleKind::Ip, true, false, false}, kOn, kOff, kOff},
      {"card and rows", {RuleKind::Mac, true, false, true}, kOn, kOn, kOff},
  };
  for (const auto& c : cases) {
    const PageControls v = pageControls(PageMode::View, c.facts);
    EXPECT_EQ(v.setByIp, c.editing) << c.what;
    EXPECT_EQ(v.addModify, c.editing) << c.what;
    // Only the list of the current kind is compared, because the other one is hidden.
    EXPECT_EQ(c.facts.ruleMode == RuleKind::Ip ? v.ipList : v.macList, c.list) << c.what;
    EXPECT_EQ(v.deleteRule, c.list) << c.what;
    EXPECT_EQ(v.apply, c.apply) << c.what;
    EXPECT_FALSE(v.priorityBox.enabled || v.ipBox.enabled || v.macBox.enabled) << c.what;
    EXPECT_EQ(v.confirm, kHidden) << c.what;
    EXPECT_EQ(v.progressBar, kHidden) << c.what;
    EXPECT_TRUE(v.clearStatus) << c.what;
  }
}

// What is shown here follows the kind of rules and not the mode, so one kind is tried in View and
// the other in Edit.
TEST(PageModes, ModeOfRulesPicksTheListAndTheAddressBox) {
  const PageControls ip = pageControls(PageMode::View, {RuleKind::Ip, true, false, true});
  EXPECT_TRUE(ip.ipList.shown && ip.ipBox.shown && ip.ipLabel.shown);
  EXPECT_FALSE(ip.macList.shown || ip.macBox.shown || ip.macLabel.shown);
  const PageControls mac = pageControls(PageMode::Edit, {RuleKind::Mac, true, false, true});
  EXPECT_TRUE(mac.macList.shown && mac.macBox.shown && mac.macLabel.shown);
  EXPECT_FALSE(mac.ipList.shown || mac.ipBox.shown || mac.ipLabel.shown);
}

TEST(PageModes, EditAndBusy) {
  // With every fact true, anything that is disabled below is so because of the mode.
  const PageFacts facts{RuleKind::Ip, true, true, true};
  const PageControls edit = pageControls(PageMode::Edit, facts);
  EXPECT_EQ(edit.ipBox, kOn);
  EXPECT_EQ(edit.priorityBox, kOn);
  EXPECT_EQ(edit.confirm, kOn);
  EXPECT_EQ(edit.cancel, kOn);
  // Confirm and Cancel are on while these two are hidden, the reverse of View.
  EXPECT_EQ(edit.addModify, kHidden);
  EXPECT_EQ(edit.deleteRule, kHidden);
  EXPECT_EQ(edit.ipList, kOff);
  EXPECT_EQ(edit.setByMac, kOff);
  EXPECT_EQ(edit.apply, kOff);
  EXPECT_EQ(edit.progressBar, kHidden);
  // Of the three modes only View clears the status text.
  EXPECT_FALSE(edit.clearStatus);

  const PageControls busy = pageControls(PageMode::Busy, facts);
  for (const ControlState& s : {busy.setByIp, busy.setByMac, busy.ipList, busy.ipBox, busy.macBox, busy.priorityBox,
                                busy.addModify, busy.deleteRule, busy.confirm, busy.cancel, busy.apply})
    EXPECT_FALSE(s.enabled);
  EXPECT_EQ(busy.progressBar, kOn);
  // Busy differs from Edit here: the button stays visible and is merely disabled.
  EXPECT_EQ(busy.addModify, kOff);
  EXPECT_FALSE(busy.clearStatus);
}

}  // namespace
}  // namespace corvane::qos

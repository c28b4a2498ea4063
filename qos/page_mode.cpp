// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/page_mode.h"

namespace corvane::qos {

namespace {

// Works out the state of the whole page from the mode and the facts, keeping nothing between
// calls. pageControls starts from the view-mode state in every mode and lets Edit and Busy
// override parts of it, so what they leave alone still follows the facts. The pairs are in the
// order enabled, shown.
constexpr ControlState kOff{false, true};
constexpr ControlState kOn{true, true};
constexpr ControlState kHidden{false, false};

// Edit and busy mode leave the shown/hidden state of the address boxes and
// lists as view mode set it; only their enabled state changes.
void keepShown(ControlState& control, bool enabled) { control.enabled = enabled; }

void showKind(PageControls& c, RuleKind kind) {
  const bool ip = kind == RuleKind::Ip;
  c.ipList.shown = c.ipBox.shown = c.ipLabel.shown = ip;
  c.macList.shown = c.macBox.shown = c.macLabel.shown = !ip;
}

PageControls viewControls(const PageFacts& facts) {
  PageControls c;
  const bool e = facts.adapterFound;
  // Only the list of ruleMode can be enabled; deleting follows the same condition.
  const bool listOn = e && facts.currentListHasRows;
  c.setByIp = c.setByMac = c.addModify = {e, true};
  c.ipList = facts.ruleMode == RuleKind::Ip ? ControlState{listOn, true} : kOff;
  c.macList = facts.ruleMode == RuleKind::Mac ? ControlState{listOn, true} : kOff;
  c.deleteRule = {listOn, true};
  c.priorityBox = c.ipBox = c.macBox = kOff;
  c.ipLabel = c.macLabel = kOn;
  c.confirm = c.cancel = kHidden;
  c.apply = {facts.rulesChanged, true};
  c.progressBar = kHidden;
  c.clearStatus = true;
  // Has to come after the assignments above, because kOff and kOn set shown to true for the boxes
  // and labels of both kinds.
  showKind(c, facts.ruleMode);
  return c;
}

}  // namespace

PageControls pageControls(PageMode mode, const PageFacts& facts) {
  PageControls c = viewControls(facts);
  c.clearStatus = mode == PageMode::View;
  if (mode == PageMode::View) return c;
  const bool edit = mode == PageMode::Edit;
  c.setByIp = c.setByMac = kOff;
  keepShown(c.ipList, false);
  keepShown(c.macList, false);
  keepShown(c.priorityBox, edit);
  keepShown(c.ipBox, edit);
  keepShown(c.macBox, edit);
  c.apply = kOff;
  if (edit) {
    c.addModify = c.deleteRule = kHidden;
    c.confirm = c.cancel = kOn;
    c.progressBar = kHidden;
  } else {
    // Busy builds on the view state, not on Edit: only enabled changes, so add and delete stay
    // visible while confirm and cancel stay hidden.
    c.addModify.enabled = c.deleteRule.enabled = false;
    c.confirm.enabled = c.cancel.enabled = false;
    c.progressBar = kOn;
  }
  return c;
}

}  // namespace corvane::qos

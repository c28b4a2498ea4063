// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The QoS page's three modes as data: which control is enabled and which is
// shown, so that the rules can be checked without a window.
namespace corvane::qos {

enum class PageMode { View = 0, Edit = 1, Busy = 2 };
enum class RuleKind { Ip = 0, Mac = 1 };  // also the page's ruleMode

struct ControlState {
  bool enabled = false;
  bool shown = true;
  bool operator==(const ControlState&) const = default;
};

struct PageControls {
  ControlState setByIp, setByMac;
  ControlState ipList, macList;
  ControlState ipLabel, ipBox, macLabel, macBox;
  ControlState priorityBox;
  ControlState addModify, deleteRule, confirm, cancel;
  ControlState apply;
  ControlState progressBar;
  bool clearStatus = false;  // view mode empties the status text
};

// What setPageMode leaves behind. adapterFound: the refresh found the card;
// currentListHasRows: the list of ruleMode holds rows.
struct PageFacts {
  RuleKind ruleMode = RuleKind::Ip;
  bool adapterFound = false;
  bool rulesChanged = false;
  bool currentListHasRows = false;
};

PageControls pageControls(PageMode mode, const PageFacts& facts);

}  // namespace corvane::qos

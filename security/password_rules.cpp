// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/password_rules.h"

namespace corvane::security {

namespace {

// Without a NUL, find() gives npos and substr() keeps the whole text. "abcd" followed by a NUL and
// more bytes counts as 4 and passes; "abc" fails.
bool lengthAllowed(std::string_view text) {
  const std::size_t length = text.substr(0, text.find('\0')).size();
  return length >= kMinPasswordLength && length <= kMaxPasswordLength;
}

// Shared by both public checks, which differ only in the message shown.
bool checkLength(UserInterface& ui, std::string_view text, const char* message) {
  if (lengthAllowed(text)) return true;
  ui.messageBox(message, kInvalidEntryCaption, MessageIcon::Error);
  return false;
}

}  // namespace

bool checkDevicePasswordLength(UserInterface& ui, std::string_view text) {
  return checkLength(ui, text, kInvalidDevicePasswordText);
}

bool checkNetworkNameLength(UserInterface& ui, std::string_view text) {
  return checkLength(ui, text, kInvalidNetworkNameText);
}

}  // namespace corvane::security

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translatable.h"
#include "app/stream_user_interface.h"

namespace corvane::app {

namespace {

// Stands in for a user at the screen: requests become text on out_, and the caller gets a fixed,
// favourable answer. messageBox, openUrl and printTextFile each build one text and pass it to
// write; nothing is opened or printed.
const char* iconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return "information";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Error: return "error";
    case MessageIcon::None: break;
  }
  return "none";
}

}  // namespace

void StreamUserInterface::write(const std::string& line) {
  // The newline is joined on first, so the message goes out in one fputs call and another thread's
  // text cannot split it.
  std::fputs((line + "\n").c_str(), out_);
  // Lets a reader on a pipe or file see each message at once.
  std::fflush(out_);
}

MessageAnswer StreamUserInterface::messageBox(const std::string& text, const std::string& caption,
                                              MessageIcon icon, MessageButtons buttons) {
  write("[" + caption + "] (" + iconName(icon) + ") " + shownText(text));
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

bool StreamUserInterface::openUrl(const std::string& url) {
  write("[open] " + url);
  return true;
}

UserInterface::PrintResult StreamUserInterface::printTextFile(const std::string& path) {
  write("[print] " + path);
  return PrintResult::Printed;
}

}  // namespace corvane::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translatable.h"
#include "platform/scripted_user_interface.h"

namespace corvane {

// Plays the desktop for a test: each request is recorded under one mutex and answered at once from
// state the test prepared. Queued answers and files are used up oldest first, while the print
// result stays until it is set again. Queue an answer before the call that takes it, because an
// empty queue gives Ok or Yes for a message box and no file for a dialog. The getters return
// copies, so a test can read them while other threads go on calling.
MessageAnswer ScriptedUserInterface::messageBox(const std::string& text, const std::string& caption,
                                                MessageIcon icon, MessageButtons buttons) {
  std::lock_guard lock(mutex_);
  // The text is recorded with its parts put in but untranslated, as no translator is passed; the
  // caption is kept as given.
  messages_.push_back({shownText(text), caption, icon, buttons});
  if (!answers_.empty()) {
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

void ScriptedUserInterface::setBusyCursor(bool busy) {
  std::lock_guard lock(mutex_);
  // A depth, not a flag: two nested BusyCursor objects give 2, and 1 once the inner one ends.
  busy_ += busy ? 1 : -1;
}

std::optional<std::string> ScriptedUserInterface::openFileDialog(const FileFilter&) {
  std::lock_guard lock(mutex_);
  // An empty queue and a queued nullopt both read as a cancelled dialog, but only the second uses
  // up an entry.
  if (files_.empty()) return std::nullopt;
  auto path = files_.front();
  files_.pop_front();
  return path;
}

std::optional<std::string> ScriptedUserInterface::saveFileDialog(const FileFilter& filter,
                                                                 const std::string&) {
  // Must not lock mutex_ here: openFileDialog locks it, and a std::mutex cannot be locked twice by
  // one thread. Both dialogs take from the same queue, in call order.
  return openFileDialog(filter);
}

bool ScriptedUserInterface::openUrl(const std::string& url) {
  std::lock_guard lock(mutex_);
  urls_.push_back(url);
  return true;
}

UserInterface::PrintResult ScriptedUserInterface::printTextFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only a print that succeeds is recorded.
  if (printResult_ == PrintResult::Printed) printed_.push_back(path);
  return printResult_;
}

void ScriptedUserInterface::queueAnswer(MessageAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedUserInterface::queueFile(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(path));
}

void ScriptedUserInterface::setPrintResult(PrintResult result) {
  std::lock_guard lock(mutex_);
  printResult_ = result;
}

std::vector<RecordedMessage> ScriptedUserInterface::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> ScriptedUserInterface::openedUrls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

std::vector<std::string> ScriptedUserInterface::printedFiles() const {
  std::lock_guard lock(mutex_);
  return printed_;
}

int ScriptedUserInterface::busyDepth() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void ScriptedUserInterface::clear() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  files_.clear();
  messages_.clear();
  urls_.clear();
  printed_.clear();
  busy_ = 0;
}

}  // namespace corvane

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A UserInterface for tests: records every message box and answers from a
// prepared queue (the default answer when the queue is empty is the first
// button: OK or Yes). Never blocks. Thread-safe.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace corvane {

struct RecordedMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
  MessageButtons buttons;
};

class ScriptedUserInterface final : public UserInterface {
 public:
  MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  void setBusyCursor(bool busy) override;
  std::optional<std::string> openFileDialog(const FileFilter& filter) override;
  std::optional<std::string> saveFileDialog(const FileFilter& filter,
                                            const std::string& suggestedName) override;
  bool openUrl(const std::string& url) override;
  PrintResult printTextFile(const std::string& path) override;

  // Script.
  void queueAnswer(MessageAnswer answer);
  void queueFile(std::optional<std::string> path);
  void setPrintResult(PrintResult result);

  // What happened.
  std::vector<RecordedMessage> messages() const;
  std::vector<std::string> openedUrls() const;
  std::vector<std::string> printedFiles() const;
  int busyDepth() const;  // wait cursors shown minus restored
  void clear();

 private:
  mutable std::mutex mutex_;  // guards every member below
  std::deque<MessageAnswer> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<RecordedMessage> messages_;
  std::vector<std::string> urls_;
  std::vector<std::string> printed_;
  PrintResult printResult_ = PrintResult::Printed;
  int busy_ = 0;
};

}  // namespace corvane

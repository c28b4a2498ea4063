// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A UserInterface that writes every message box to a stream (standard error)
// instead of showing it, and answers with the first button. The GUI uses it
// when CORVANE_SCRIPTED_UI=1, so that scripts and tests can read what the
// program would have shown. Thread-safe: each message is one write.
#include <cstdio>

#include "platform/user_interface.h"

namespace corvane::app {

class StreamUserInterface final : public UserInterface {
 public:
  explicit StreamUserInterface(std::FILE* out = stderr) : out_(out) {}

  // Written as "[caption] (icon) text" and a newline.
  MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  void setBusyCursor(bool busy) override {}
  std::optional<std::string> openFileDialog(const FileFilter& filter) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(const FileFilter& filter,
                                            const std::string& suggestedName) override {
    return std::nullopt;
  }
  bool openUrl(const std::string& url) override;
  PrintResult printTextFile(const std::string& path) override;

 private:
  void write(const std::string& line);

  std::FILE* out_;
};

}  // namespace corvane::app

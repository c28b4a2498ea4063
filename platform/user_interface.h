// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program asks of the desktop: message boxes, cursors, file
// dialogs, opening a web address and printing. One interface, so that the
// core can ask without knowing Qt; the GUI implements it with Qt widgets,
// the command line with the terminal, and tests with a script.
//
// Implementations may be called from worker threads; the Qt one shows the
// box on the user-interface thread and the caller waits for the answer.
#include <optional>
#include <string>

namespace corvane {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileFilter {
  std::string description;       // "PIB Files"
  std::string pattern;           // "*.pib"
  std::string defaultExtension;  // "pib"
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Blocks until dismissed; returns the button pressed.
  virtual MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                   MessageIcon icon, MessageButtons buttons = MessageButtons::Ok) = 0;
  // Wait cursor on (true) or back to the arrow (false).
  virtual void setBusyCursor(bool busy) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> openFileDialog(const FileFilter& filter) = 0;
  virtual std::optional<std::string> saveFileDialog(const FileFilter& filter,
                                                    const std::string& suggestedName) = 0;
  // Hands a web address to the user's browser; false when that failed.
  virtual bool openUrl(const std::string& url) = 0;
  // Prints a text file on the default printer.
  enum class PrintResult { Printed, NoPrinter, Failed };
  virtual PrintResult printTextFile(const std::string& path) = 0;
};

// Shows the wait cursor for as long as it lives.
class BusyCursor {
 public:
  explicit BusyCursor(UserInterface& ui) : ui_(ui) { ui_.setBusyCursor(true); }
  ~BusyCursor() { ui_.setBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  UserInterface& ui_;
};

}  // namespace corvane

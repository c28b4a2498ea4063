// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services on Qt widgets. Calls from worker threads are carried
// to the user-interface thread and the worker waits for the answer; calls on
// the user-interface thread run at once.
//
// A worker must not call in while the user-interface thread waits for that
// worker: the call could never be served.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/user_interface.h"

namespace corvane::ui {

class QtUserInterface final : public QObject, public UserInterface {
  Q_OBJECT
 public:
  explicit QtUserInterface(QObject* parent = nullptr);

  // The window that owns message boxes and dialogs (none by default).
  // User-interface thread only.
  void setOwner(QWidget* owner) { owner_ = owner; }

  MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  void setBusyCursor(bool busy) override;
  std::optional<std::string> openFileDialog(const FileFilter& filter) override;
  std::optional<std::string> saveFileDialog(const FileFilter& filter,
                                            const std::string& suggestedName) override;
  bool openUrl(const std::string& url) override;
  PrintResult printTextFile(const std::string& path) override;

 private:
  // Runs f on the user-interface thread and returns its result; `failed`
  // when it could not be run there.
  template <typename R, typename F>
  R onGuiThread(R failed, F&& f);

  QPointer<QWidget> owner_;
};

}  // namespace corvane::ui

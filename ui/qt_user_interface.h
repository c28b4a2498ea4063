#pragma once
// The desktop services on Qt widgets. Calls from worker threads are carried
// to the user-interface thread, and the worker waits for the answer.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/user_interface.h"

namespace corvane::ui {

class QtUserInterface final : public QObject, public UserInterface {
  Q_OBJECT
 public:
  explicit QtUserInterface(QObject* parent = nullptr);

  // The window that owns message boxes and dialogs (may be none).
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
  template <typename F>
  auto onGuiThread(F&& f) -> decltype(f());

  QPointer<QWidget> owner_;
};

}  // namespace corvane::ui

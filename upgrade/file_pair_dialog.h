// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the two upgrade file dialogs share: two rows of a label, a path edit
// and a browse button, then OK and Cancel. The subclasses give the texts
// and what the buttons do.
#include <QDialog>
#include <string>

#include "platform/user_interface.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvane::upgrade {

class FilePairDialog : public QDialog {
  Q_OBJECT
 public:
  QLineEdit* firstEdit() const { return firstEdit_; }
  QLineEdit* secondEdit() const { return secondEdit_; }
  QPushButton* firstBrowse() const { return firstBrowse_; }
  QPushButton* secondBrowse() const { return secondBrowse_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 protected:
  struct Row {
    QString label;           // with its mnemonic; the label is the edit's buddy
    QString browseText;      // with its mnemonic, unlike the other row's
    QString fileKind;        // for the tooltips: "the PIB file"
    const char* editName;    // object names, for tests and styling
    const char* browseName;
  };
  // Read-only edits show the paths without taking typing.
  FilePairDialog(const QString& title, Row first, Row second, bool readOnly, QWidget* parent);
  // The open-file dialog; a chosen path is kept and shown in the edit.
  static void browse(UserInterface& ui, const FileFilter& filter, std::string& kept, QLineEdit* shown);
  // The dialog's layout, for a line above the rows.
  QVBoxLayout* mainLayout() const { return layout_; }

 private:
  QVBoxLayout* layout_ = nullptr;
  QLineEdit* firstEdit_ = nullptr;
  QLineEdit* secondEdit_ = nullptr;
  QPushButton* firstBrowse_ = nullptr;
  QPushButton* secondBrowse_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace corvane::upgrade

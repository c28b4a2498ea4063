// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/file_pair_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace corvane::upgrade {

namespace {

// Builds the window shared by the dialogs that ask for two files. The constructor makes the edits
// and buttons through two small helpers, lays them out in a grid and connects OK and Cancel to
// accept and reject. A subclass passes in the texts, then calls browse with its own string and
// edit, so that the path it keeps and the path on screen change together.
constexpr int kPathWidth = 360;

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Push buttons in a dialog are auto-default unless told otherwise: a focused Browse button would
  // then take Enter away from OK.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* pathEdit(const char* name, bool readOnly, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(readOnly);
  edit->setMinimumWidth(kPathWidth);
  return edit;
}

}  // namespace

FilePairDialog::FilePairDialog(const QString& title, Row first, Row second, bool readOnly, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  firstEdit_ = pathEdit(first.editName, readOnly, this);
  secondEdit_ = pathEdit(second.editName, readOnly, this);
  firstBrowse_ = button(first.browseText, first.browseName, this);
  secondBrowse_ = button(second.browseText, second.browseName, this);
  // The tuples hold pointers to the rows, so no Row is copied. With the kind "the PIB file" the
  // tooltips read "The path of the PIB file" and "Choose the PIB file".
  for (const auto& [row, edit, browse] : {std::tuple{&first, firstEdit_, firstBrowse_},
                                          std::tuple{&second, secondEdit_, secondBrowse_}}) {
    edit->setToolTip(tr("The path of %1").arg(row->fileKind));
    browse->setToolTip(tr("Choose %1").arg(row->fileKind));
  }
  okButton_ = button(tr("O&K"), "okButton", this);
  okButton_->setDefault(true);
  okButton_->setToolTip(tr("Start with the files chosen"));
  cancelButton_ = button(tr("&Cancel"), "cancelButton", this);
  cancelButton_->setToolTip(tr("Close without changing the adapter"));

  auto* rows = new QGridLayout;
  auto* firstLabel = new QLabel(first.label, this);
  // The mnemonic in the label's text moves the focus to its buddy.
  firstLabel->setBuddy(firstEdit_);
  auto* secondLabel = new QLabel(second.label, this);
  secondLabel->setBuddy(secondEdit_);
  rows->addWidget(firstLabel, 0, 0);
  rows->addWidget(firstEdit_, 0, 1);
  rows->addWidget(firstBrowse_, 0, 2);
  rows->addWidget(secondLabel, 1, 0);
  rows->addWidget(secondEdit_, 1, 1);
  rows->addWidget(secondBrowse_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  layout_ = new QVBoxLayout(this);
  layout_->addLayout(rows);
  layout_->addLayout(buttons);
  // Row by row: each path, then its Browse button.
  setTabOrder(firstEdit_, firstBrowse_);
  setTabOrder(firstBrowse_, secondEdit_);
  setTabOrder(secondEdit_, secondBrowse_);
  // Both slots are virtual, so a subclass that overrides accept or reject is called from here.
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void FilePairDialog::browse(UserInterface& ui, const FileFilter& filter, std::string& kept, QLineEdit* shown) {
  // A dialog closed without a choice gives no path and leaves both the kept string and the edit as
  // they were.
  if (auto path = ui.openFileDialog(filter)) {
    kept = *path;
    shown->setText(QString::fromStdString(*path));
  }
}

}  // namespace corvane::upgrade

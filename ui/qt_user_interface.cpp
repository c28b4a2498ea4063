#include "ui/qt_user_interface.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

namespace corvane::ui {

QtUserInterface::QtUserInterface(QObject* parent) : QObject(parent) {}

template <typename F>
auto QtUserInterface::onGuiThread(F&& f) -> decltype(f()) {
  if (QThread::currentThread() == thread()) return f();
  decltype(f()) result{};
  QMetaObject::invokeMethod(
      this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
  return result;
}

MessageAnswer QtUserInterface::messageBox(const std::string& text, const std::string& caption,
                                          MessageIcon icon, MessageButtons buttons) {
  return onGuiThread([&] {
    QMessageBox box(owner_);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
      case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
      case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
      case QMessageBox::Cancel: return MessageAnswer::Cancel;
      case QMessageBox::Yes: return MessageAnswer::Yes;
      case QMessageBox::No: return MessageAnswer::No;
      default: return MessageAnswer::Ok;
    }
  });
}

void QtUserInterface::setBusyCursor(bool busy) {
  onGuiThread([&] {
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
    return 0;
  });
}

static QString qtFilter(const FileFilter& filter) {
  return QString::fromStdString(filter.description + " (" + filter.pattern + ")");
}

std::optional<std::string> QtUserInterface::openFileDialog(const FileFilter& filter) {
  return onGuiThread([&]() -> std::optional<std::string> {
    const QString path = QFileDialog::getOpenFileName(owner_, QString(), QString(), qtFilter(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  });
}

std::optional<std::string> QtUserInterface::saveFileDialog(const FileFilter& filter,
                                                           const std::string& suggestedName) {
  return onGuiThread([&]() -> std::optional<std::string> {
    QFileDialog dialog(owner_, QString(), QString::fromStdString(suggestedName), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(filter.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  });
}

bool QtUserInterface::openUrl(const std::string& url) {
  return onGuiThread([&] { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
}

UserInterface::PrintResult QtUserInterface::printTextFile(const std::string& path) {
  return onGuiThread([&] {
    if (QPrinterInfo::defaultPrinter().isNull()) return PrintResult::NoPrinter;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return PrintResult::Failed;
    QTextDocument document(QString::fromUtf8(file.readAll()));
    document.setDefaultFont(QFont("Monospace"));
    QPrinter printer(QPrinterInfo::defaultPrinter());
    document.print(&printer);
    return PrintResult::Printed;
  });
}

}  // namespace corvane::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_user_interface.h"

#include "ui/translation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMetaObject>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <future>
#include <memory>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

namespace corvane::ui {

// Carries out the program's dialogs, cursor changes, links and printing on the GUI thread,
// whichever thread asks. Each public call wraps its work in a lambda for onGuiThread(), which runs
// it directly or queues it to this object and blocks the caller until the answer is there. The
// queue delivers to the thread this object lives in, so an object without a parent is moved to the
// application's thread; Qt does not move one that has a parent.
QtUserInterface::QtUserInterface(QObject* parent) : QObject(parent) {
  // Queued calls run in the thread the object lives in: that must be the GUI thread.
  if (auto* app = QCoreApplication::instance(); app && !parent) moveToThread(app->thread());
}

// Returns what f returns, or `failed` when the call could not be delivered. A caller on another
// thread waits without a time limit, so the GUI thread must keep processing events meanwhile.
template <typename R, typename F>
R QtUserInterface::onGuiThread(R failed, F&& f) {
  const QCoreApplication* app = QCoreApplication::instance();
  // Blocking on our own thread would wait for ourselves forever.
  if (!app || QThread::currentThread() == app->thread()) return f();
  // A promise rather than a blocking queued call: its hand-over is one the
  // thread checker sees, and a call dropped undelivered (the application
  // going away) breaks the promise instead of leaving the worker waiting.
  auto promise = std::make_shared<std::promise<R>>();
  // Taken before the promise moves into the queued call, which then holds the sole reference to
  // it. Dropping that call therefore destroys the promise and wakes the waiting caller.
  std::future<R> answer = promise->get_future();
  // f is captured by reference, which holds because the caller's frame stays blocked in get()
  // until f has run or the call is dropped.
  if (!QMetaObject::invokeMethod(this, [promise = std::move(promise), &f] { promise->set_value(f()); },
                                 Qt::QueuedConnection))
    return failed;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return failed;
  }
}

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

// Closing a box with Escape also arrives as a button: Cancel for OkCancel, No for YesNo.
MessageAnswer answerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
  }
}

// When the box cannot be shown, the answer that changes nothing.
MessageAnswer refusal(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel: return MessageAnswer::Cancel;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::Ok: break;
  }
  return MessageAnswer::Ok;
}

// Qt takes the patterns from the parentheses, so only the description is translated: "Text files"
// with "*.txt" gives "Text files (*.txt)".
QString qtFilter(const FileFilter& filter) {
  return translatedText(filter.description) + " (" + QString::fromStdString(filter.pattern) + ")";
}

}  // namespace

MessageAnswer QtUserInterface::messageBox(const std::string& text, const std::string& caption,
                                          MessageIcon icon, MessageButtons buttons) {
  // The fallback is worked out before the call: an undelivered YesNo question reads as No.
  return onGuiThread(refusal(buttons), [&] {
    QMessageBox box(owner_);
    box.setWindowTitle(translatedText(caption));
    // The program's texts are plain; a '<' in a device name must not turn them into markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(translatedMessage(text));
    box.setIcon(qtIcon(icon));
    box.setStandardButtons(qtButtons(buttons));
    return answerOf(box.exec());
  });
}

void QtUserInterface::setBusyCursor(bool busy) {
  onGuiThread(false, [&] {
    // Qt keeps override cursors on a stack, so each true needs its own false before the normal
    // cursor returns.
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
    // onGuiThread() needs a value to hand over; this one is ignored.
    return true;
  });
}

std::optional<std::string> QtUserInterface::openFileDialog(const FileFilter& filter) {
  return onGuiThread(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    const QString path = QFileDialog::getOpenFileName(owner_, QString(), QString(), qtFilter(filter));
    // A cancelled dialog gives an empty path, reported as nullopt just like an undelivered call.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  });
}

std::optional<std::string> QtUserInterface::saveFileDialog(const FileFilter& filter,
                                                           const std::string& suggestedName) {
  return onGuiThread(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    QFileDialog dialog(owner_, QString(), QString(), qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no extension: "report" becomes "report.txt" for the extension
    // "txt".
    dialog.setDefaultSuffix(QString::fromStdString(filter.defaultExtension));
    dialog.selectFile(QString::fromStdString(suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  });
}

bool QtUserInterface::openUrl(const std::string& url) {
  // True says the desktop accepted the link, not that the page opened.
  return onGuiThread(false, [&] { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
}

UserInterface::PrintResult QtUserInterface::printTextFile(const std::string& path) {
  return onGuiThread(PrintResult::Failed, [&] {
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    // Checked before the file is touched, so a missing printer is reported as such even when the
    // file is unreadable too.
    if (printerInfo.isNull()) return PrintResult::NoPrinter;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return PrintResult::Failed;
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(file.readAll()));
    // A fixed-width font keeps columns aligned with spaces in line on paper.
    document.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPrinter printer(printerInfo);
    document.print(&printer);
    // The state is read after print(), which returns no result of its own.
    return printer.printerState() == QPrinter::Error ? PrintResult::Failed : PrintResult::Printed;
  });
}

}  // namespace corvane::ui

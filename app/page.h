// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of the tabbed main window. The window tells each page when its tab
// becomes the selected one, when another tab is selected, and when the window
// is about to close; a page overrides what it needs.
#include <QWidget>

namespace corvane::app {

class Page : public QWidget {
  Q_OBJECT
 public:
  explicit Page(QWidget* parent = nullptr);

  // The page's tab was selected (also the first page when the window shows).
  virtual void onActivated() {}
  // Another tab was selected while this one was active.
  virtual void onDeactivated() {}
  // The window is closing (Close button, close box or Escape); every page
  // created so far hears it, the active one included.
  virtual void onWindowClosing() {}
};

}  // namespace corvane::app

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page.h"

namespace corvane::app {

Page::Page(QWidget* parent) : QWidget(parent) {}

}  // namespace corvane::app

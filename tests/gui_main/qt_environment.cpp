// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one QApplication.
#include "support/qt_environment.h"

namespace {

const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new corvane::test::QtEnvironment);

}  // namespace

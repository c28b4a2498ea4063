// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One QApplication for a whole GUI test program, ended before exit() runs:
// Qt's own statics must not outlive it. A test file registers it with
//   const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace corvane::test {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[17] = "corvane_gui_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace corvane::test

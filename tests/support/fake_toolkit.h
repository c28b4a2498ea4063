// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A working folder for tests of the Toolkit programs' users: "Toolkit" holds
// small shell scripts that print prepared outputs and record the arguments
// of every run, "Setting" the rule files. Removed with everything in it.
#include <string>
#include <vector>

namespace corvane::test {

class FakeToolkit {
 public:
  FakeToolkit();
  ~FakeToolkit();
  FakeToolkit(const FakeToolkit&) = delete;
  FakeToolkit& operator=(const FakeToolkit&) = delete;

  bool ok() const { return !root_.empty(); }
  const std::string& root() const { return root_; }
  std::string toolkitFolder() const { return root_ + "/Toolkit"; }
  std::string settingFolder() const { return root_ + "/Setting"; }

  // A tool (file name without ".exe") that prints `output` whatever its arguments.
  void addTool(const std::string& name, const std::string& output = {});
  // A tool that runs this shell text (its arguments are "$@") and records nothing.
  void addScript(const std::string& name, const std::string& body);
  // What it prints instead when its first argument is `firstArgument`.
  void setOutput(const std::string& name, const std::string& firstArgument, const std::string& output);
  // From now on the tool never ends by itself.
  void setHangs(const std::string& name);
  void removeTool(const std::string& name);

  // The arguments of every run so far, in order.
  std::vector<std::vector<std::string>> calls(const std::string& name) const;
  void clearCalls(const std::string& name);

  void writeSetting(const std::string& fileName, const std::string& text) const;
  std::string readSetting(const std::string& fileName) const;

 private:
  std::string root_;
};

}  // namespace corvane::test

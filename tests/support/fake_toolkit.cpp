// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_toolkit.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::test {

namespace fs = std::filesystem;

namespace {

// Replaces command-line tools with shell scripts that a test steers and questions through hidden
// files beside them. For a tool NAME, .NAME.out holds the usual output, .NAME.outARG the output
// for first argument ARG, .NAME.hangs makes it sleep and .NAME.calls collects its runs. The script
// looks at these files on each run, so a test can change them between runs. kSeparator must stay
// the byte that kScript prints after each argument.
constexpr char kSeparator = '\037';  // between the recorded arguments of one run

// $1 picks a prepared output; the arguments go to .NAME.calls, one run a line.
constexpr char kScript[] = R"(#!/bin/sh
d=$(dirname "$0"); n=$(basename "$0")
for a in "$@"; do printf '%s\037' "$a"; done >> "$d/.$n.calls"
printf '\n' >> "$d/.$n.calls"
[ -e "$d/.$n.hangs" ] && exec sleep 3600
if [ -e "$d/.$n.out$1" ]; then cat "$d/.$n.out$1"; elif [ -e "$d/.$n.out" ]; then cat "$d/.$n.out"; fi
exit 0
)";

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A missing file inserts nothing, so it reads as empty text, just like an empty one.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

FakeToolkit::FakeToolkit() {
  std::string pattern = (fs::temp_directory_path() / "corvane-toolkit-XXXXXX").string();
  // mkdtemp writes the final name into pattern itself, so root_ is set only afterwards; on failure
  // it stays empty and ok() is false.
  if (!::mkdtemp(pattern.data())) return;
  root_ = pattern;
  fs::create_directory(toolkitFolder());
  fs::create_directory(settingFolder());
}

FakeToolkit::~FakeToolkit() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

void FakeToolkit::addTool(const std::string& name, const std::string& output) {
  const std::string path = toolkitFolder() + "/" + name;
  writeFile(path, kScript);
  ::chmod(path.c_str(), 0755);
  writeFile(toolkitFolder() + "/." + name + ".out", output);
}

void FakeToolkit::addScript(const std::string& name, const std::string& body) {
  const std::string path = toolkitFolder() + "/" + name;
  writeFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

void FakeToolkit::setOutput(const std::string& name, const std::string& firstArgument, const std::string& output) {
  // The argument becomes part of the file name, so it cannot contain a slash; an empty one
  // replaces the usual output.
  writeFile(toolkitFolder() + "/." + name + ".out" + firstArgument, output);
}

void FakeToolkit::setHangs(const std::string& name) { writeFile(toolkitFolder() + "/." + name + ".hangs", ""); }

void FakeToolkit::removeTool(const std::string& name) {
  std::error_code ignored;
  // Only the script goes. Its output, hang and call files stay and apply again if the tool is
  // added back.
  fs::remove(toolkitFolder() + "/" + name, ignored);
}

std::vector<std::vector<std::string>> FakeToolkit::calls(const std::string& name) const {
  std::vector<std::vector<std::string>> runs;
  std::istringstream lines(readFile(toolkitFolder() + "/." + name + ".calls"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> arguments;
    std::istringstream fields(line);
    // Each argument ends with the separator, so "a", "" is stored as a, separator, separator and
    // reads back as two arguments. A run without arguments is an empty line and gives an empty
    // list.
    for (std::string a; std::getline(fields, a, kSeparator);) arguments.push_back(a);
    runs.push_back(arguments);
  }
  return runs;
}

void FakeToolkit::clearCalls(const std::string& name) {
  std::error_code ignored;
  fs::remove(toolkitFolder() + "/." + name + ".calls", ignored);
}

void FakeToolkit::writeSetting(const std::string& fileName, const std::string& text) const {
  writeFile(settingFolder() + "/" + fileName, text);
}

std::string FakeToolkit::readSetting(const std::string& fileName) const {
  return readFile(settingFolder() + "/" + fileName);
}

}  // namespace corvane::test

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running an external program with an argument list, never through a shell:
// standard output and standard error go through one pipe, the output is kept
// to its first kMaxProcessOutput characters, and a program that has not ended
// within the time limit is killed with its whole process group.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::size_t kMaxProcessOutput = 4095;
inline constexpr std::chrono::milliseconds kDefaultProcessTimeLimit{30'000};

struct ProcessRun {
  bool started = false;   // the program was started
  bool timedOut = false;  // it was killed at the time limit
  int exitCode = -1;      // its exit status; -1 when it did not exit by itself
  std::string output;     // standard output and error as they came, cut to kMaxProcessOutput
  std::string error;      // why it could not be started or read, for diagnostics

  // Started and ended within the time limit, whatever its exit status.
  bool ranToEnd() const { return started && !timedOut; }
};

// `program` is a path (no search in PATH); it sees itself as argv[0] and then
// exactly `arguments`. Standard input is /dev/null.
ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit = kDefaultProcessTimeLimit);

// Splits at blanks (spaces and tabs); runs of blanks make no empty arguments.
// Quotes, backslashes and every other character are ordinary text.
std::vector<std::string> splitArguments(std::string_view text);

// The Toolkit folder's programs, named as the Windows program named them:
// "int6kstat.exe" is the file "int6kstat" in the folder, and nowhere else.
class Toolkit {
 public:
  explicit Toolkit(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  // The tool's path when it is an executable file in the folder.
  std::optional<std::string> pathOf(std::string_view toolName) const;
  // A tool that is missing gives a run that did not start, with the reason.
  ProcessRun run(std::string_view toolName, std::string_view argumentText,
                 std::chrono::milliseconds timeLimit = kDefaultProcessTimeLimit) const;

 private:
  std::string folder_;  // empty when the working folder has no Toolkit folder
};

// "int6kstat.exe" -> "int6kstat"; other names stay as they are.
std::string toolFileName(std::string_view toolName);

}  // namespace corvane

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the report says about this computer and this program: the host's
// name, the user, the processor, the operating system and the program's
// version, in their Linux form.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::diagnostics {

struct HostInfo {
  std::string computerName;
  std::string userName;
  int processorType = 0;   // the processor type number the report prints
  std::string osText;      // describeHostOs()
  std::string moduleVersion;  // moduleVersionText() of the program's own file
};

// The host as it is now, with the version of the program at programPath.
HostInfo currentHostInfo(const std::string& programPath);

// "OS Platform: %s   V%d.%d, Build %d": the system's name (uname, e.g.
// "Linux") with the first three numbers of its release.
std::string describeHostOs();
std::string osPlatformText(std::string_view name, int major, int minor, int build);
// The first three dot-separated numbers of a release text ("6.1.0-18-amd64"
// gives 6, 1, 0); missing ones are 0.
std::array<int, 3> releaseNumbers(std::string_view release);

// The processor type numbers Windows reports (x86-64 8664, 386, 486,
// Pentium 586, Itanium 2200), for the machine name uname gives; 0 for others.
int processorTypeOf(std::string_view machine);

// The version compiled into this program (the one About shows), or "Not
// Present" when the file cannot be found.
std::string moduleVersionText(const std::string& fileName);

}  // namespace corvane::diagnostics

// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/host_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/version.h"


namespace corvane::diagnostics {

namespace {

// Asks the system for the facts about the computer and shapes them into the report's numbers and
// texts. currentHostInfo runs the lookups in turn; one that fails leaves a default or a fallback
// text, and the others still run. The release parser and the processor mapping work on plain text
// alone.
constexpr std::size_t kHostNameSize = 256;

std::string hostName() {
  char name[kHostNameSize] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends a name that was cut
  // short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The login name; without a controlling terminal, the owner of the process.
std::string loginName() {
  char name[kHostNameSize] = {};
  if (::getlogin_r(name, sizeof name) == 0 && name[0] != '\0') return name;
  // An empty login name counts as a failure too. The effective user is looked up next, and USER is
  // read only when that gives no name.
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace

HostInfo currentHostInfo(const std::string& programPath) {
  HostInfo host;
  host.computerName = hostName();
  host.userName = loginName();
  utsname system{};
  if (::uname(&system) == 0) host.processorType = processorTypeOf(system.machine);
  host.osText = describeHostOs();
  host.moduleVersion = moduleVersionText(programPath);
  return host;
}

std::string describeHostOs() {
  utsname system{};
  if (::uname(&system) != 0) return osPlatformText("unknown", 0, 0, 0);
  const std::array<int, 3> numbers = releaseNumbers(system.release);
  return osPlatformText(system.sysname, numbers[0], numbers[1], numbers[2]);
}

std::string osPlatformText(std::string_view name, int major, int minor, int build) {
  char text[512];
  // A string_view need not end in a zero byte, so its length goes in as the precision.
  std::snprintf(text, sizeof text, "OS Platform: %.*s   V%d.%d, Build %d", static_cast<int>(name.size()),
                name.data(), major, minor, build);
  return text;
}

std::array<int, 3> releaseNumbers(std::string_view release) {
  std::array<int, 3> numbers{};
  std::size_t at = 0;
  for (int& number : numbers) {
    if (at >= release.size() || !std::isdigit(static_cast<unsigned char>(release[at]))) break;
    long value = 0;
    // The cap keeps value at 9999999 or less, which fits an int. Digits left over are no dot, so
    // parsing ends there and later numbers stay 0.
    while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at])) && value < 1000000)
      value = value * 10 + (release[at++] - '0');
    number = static_cast<int>(value);
    // "5.15-rc2" stops here at the dash and gives 5, 15, 0.
    if (at >= release.size() || release[at] != '.') break;
    ++at;
  }
  return numbers;
}

int processorTypeOf(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return 8664;
  if (machine == "i386") return 386;
  if (machine == "i486") return 486;
  if (machine == "i586" || machine == "i686") return 586;
  if (machine == "ia64") return 2200;
  return 0;
}

std::string moduleVersionText(const std::string& fileName) {
  std::error_code ec;
  // With the error code, a failing lookup gives false instead of throwing. The file is only tested
  // for existence; the version text does not come from it.
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return "Not Present";
  return kProgramVersion;
}

}  // namespace corvane::diagnostics

// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/capture_setup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "link/helper_backend.h"
#include "link/pcap_backend.h"
#include "platform/privileges.h"

#ifndef CORVANE_CAPTURE_HELPER_PATH
#define CORVANE_CAPTURE_HELPER_PATH "/usr/libexec/corvane/corvane-capture"
#endif
#ifndef CORVANE_GROUP
#define CORVANE_GROUP "corvane"
#endif

namespace corvane::link {

namespace {

constexpr const char* kHelperName = "corvane-capture";
// Beside the programs of a build folder (build/cli, build/ui, build/Toolkit).
constexpr const char* kBuildHelperFolder = "../libexec/corvane";

// Environment overrides count only for a program that started without privileges.
const char* setting(const char* name) {
  const char* value = ::secure_getenv(name);
  return value && *value ? value : nullptr;
}

bool isFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A file with a capability, without reading the attribute: the build
// folder's helper has none unless someone gave it one.
bool looksInstalled(const std::string& path) { return path == CORVANE_CAPTURE_HELPER_PATH; }

PermissionAdvice adviceFor(const std::string& helper, const std::string& programPath, bool notInGroup) {
  PermissionAdvice advice;
  advice.programPath = programPath;
  advice.group = CORVANE_GROUP;
  advice.helperPath = helper;
  if (helper.empty()) advice.fix = PermissionAdvice::Fix::RunAsRoot;
  else if (notInGroup || looksInstalled(helper)) advice.fix = PermissionAdvice::Fix::JoinGroup;
  else advice.fix = PermissionAdvice::Fix::SetCapability;
  return advice;
}

}  // namespace

std::string findCaptureHelper(const std::string& programPath) {
  if (const char* chosen = setting("CORVANE_CAPTURE_HELPER")) return chosen;
  std::error_code ec;
  const std::filesystem::path beside =
      std::filesystem::path(programPath).parent_path() / kBuildHelperFolder / kHelperName;
  if (isFile(beside)) return std::filesystem::weakly_canonical(beside, ec).string();
  if (isFile(CORVANE_CAPTURE_HELPER_PATH)) return CORVANE_CAPTURE_HELPER_PATH;
  return {};
}

CaptureSetup setUpCapture(const std::string& programPath) {
  CaptureSetup setup;
  const char* mode = setting("CORVANE_CAPTURE");
  const bool inProcess = mode && std::string(mode) == "pcap";
  const std::string helper = inProcess ? std::string() : findCaptureHelper(programPath);
  setup.advice = adviceFor(helper, programPath, false);
  if (!helper.empty()) {
    // A program with capabilities gives CAP_NET_RAW alone to the helper it starts.
    if (privileges::canCaptureRaw()) privileges::passRawCaptureToChildren();
    HelperStartError error;
    if (auto backend = HelperBackend::start(helper, error)) {
      setup.backend = std::move(backend);
      setup.throughHelper = true;
      return setup;
    }
    if (error.permissionDenied) setup.advice = adviceFor(helper, programPath, true);
    else std::fprintf(stderr, "corvane: cannot start the capture helper: %s\n", error.text.c_str());
  }
  // In process: libpcap reports the permission as it opens each card. The
  // card table opens its cards again at every enumeration, so a program
  // that captures in process keeps what it started with.
  setup.backend = std::make_unique<PcapBackend>();
  setup.keepCapabilities = true;
  return setup;
}

bool dropCapabilities(const char* program) {
  if (!privileges::startedPrivileged()) return true;
  std::string error;
  if (privileges::dropAllCapabilities(error)) return true;
  std::fprintf(stderr, "%s: %s (%s)\n", program, error.c_str(), privileges::capabilityText().c_str());
  return false;
}

std::string permissionFixText(const PermissionAdvice& advice) {
  switch (advice.fix) {
    case PermissionAdvice::Fix::JoinGroup: return composedText(kJoinGroupFixText, {advice.group});
    case PermissionAdvice::Fix::SetCapability: return composedText(kSetCapabilityFixText, {advice.helperPath});
    case PermissionAdvice::Fix::RunAsRoot: break;
  }
  return composedText(kRunAsRootFixText, {advice.programPath});
}

}  // namespace corvane::link

namespace corvane::link {

std::string permissionFixLine(const PermissionAdvice& advice) {
  switch (advice.fix) {
    case PermissionAdvice::Fix::JoinGroup: return composedText(kJoinGroupFixLine, {advice.group});
    case PermissionAdvice::Fix::SetCapability: return composedText(kSetCapabilityFixLine, {advice.helperPath});
    case PermissionAdvice::Fix::RunAsRoot: break;
  }
  return composedText(kRunAsRootFixLine, {advice.programPath});
}

}  // namespace corvane::link

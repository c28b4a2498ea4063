// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a program reaches the machine's cards, chosen once at start-up while
// the program is still one thread:
//  - through the capture helper (corvane-capture), the usual way: the
//    helper alone has the capture capability;
//  - in process through libpcap, when CORVANE_CAPTURE=pcap asks for it
//    (tests, root) or when no helper is installed.
// A program started with capabilities hands raw capture to the helper and
// then drops all of its own (dropCapabilities); the in-process way keeps them.
#include <memory>
#include <string>

#include "link/capture_backend.h"
#include "platform/translatable.h"

namespace corvane::link {

// What to tell a user whose cards cannot be opened for lack of permission.
struct PermissionAdvice {
  enum class Fix {
    JoinGroup,      // the helper is installed but this user is not in its group
    SetCapability,  // the helper (a build folder's) lacks its capability
    RunAsRoot,      // no helper: only root, or a capability on the program itself
  };
  Fix fix = Fix::RunAsRoot;
  std::string group;        // JoinGroup
  std::string helperPath;   // SetCapability
  std::string programPath;  // RunAsRoot
};

struct CaptureSetup {
  std::unique_ptr<CaptureBackend> backend;
  bool throughHelper = false;
  bool keepCapabilities = false;  // in process: the capabilities are needed as long as cards are opened
  PermissionAdvice advice;
};

// programPath: the running program's file (where a build folder's helper is looked for).
CaptureSetup setUpCapture(const std::string& programPath);

// Drops every capability, before any plugin can load. For a program that
// needs no capture (a simulated network, --help) call it first thing. False,
// with the reason on standard error, when one remained.
bool dropCapabilities(const char* program);

// The helper that setUpCapture would start: CORVANE_CAPTURE_HELPER (ignored
// in a program started with capabilities), the build folder's or the
// installed one. Empty when there is none.
std::string findCaptureHelper(const std::string& programPath);

// For every front end: what the user runs to be allowed to capture, as a
// paragraph for a message and as one line for a status line; composed
// messages (platform/translatable.h), the group or path their part.
inline constexpr char kJoinGroupFixText[] = CORVANE_TEXT(
    "Only members of the group \"%1\" may capture on the network cards. Join it with\n  sudo adduser $USER %1\n"
    "then log out and log in again.");
inline constexpr char kSetCapabilityFixText[] = CORVANE_TEXT(
    "The capture helper has no capture capability yet. Give it the one it needs, once:\n"
    "  sudo setcap cap_net_raw+ep %1");
inline constexpr char kRunAsRootFixText[] = CORVANE_TEXT(
    "No capture helper is installed. Run the program as root, or give it the capture capability:\n"
    "  sudo setcap cap_net_raw+ep %1");
inline constexpr char kJoinGroupFixLine[] =
    CORVANE_TEXT("join the group %1 (sudo adduser $USER %1), then log in again");
inline constexpr char kSetCapabilityFixLine[] = CORVANE_TEXT("once: sudo setcap cap_net_raw+ep %1");
inline constexpr char kRunAsRootFixLine[] = CORVANE_TEXT("run as root, or once: sudo setcap cap_net_raw+ep %1");
std::string permissionFixText(const PermissionAdvice& advice);
std::string permissionFixLine(const PermissionAdvice& advice);

}  // namespace corvane::link

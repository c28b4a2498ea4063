// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's capabilities (libcap). The programs never keep one: a
// program started with capabilities (by root, or a file capability left by
// an old install) hands raw capture to the capture helper or opens its
// handles, then drops every capability for good, while it is still one
// thread and before any library that loads plugins starts.
#include <string>

namespace corvane::privileges {

// The process may open raw sockets itself (CAP_NET_RAW is permitted).
bool canCaptureRaw();
// The process holds any capability at all, or was started in secure-execution
// mode (a file with capabilities, set-user-ID).
bool startedPrivileged();
// Lets the next program this thread starts inherit CAP_NET_RAW alone (as an
// ambient capability). False when the process does not have it to give.
bool passRawCaptureToChildren();
// Drops every capability from all three sets and the ambient set, and locks
// root out of regaining them when it starts a program. False, with the
// reason, when a capability remained.
bool dropAllCapabilities(std::string& error);
// Forgets the environment variables that would make a library load code
// from a folder the user chose (Qt's plugin paths).
void forgetPluginPaths();
// "CapEff" and friends of /proc/self/status as one line, for messages.
std::string capabilityText();

}  // namespace corvane::privileges

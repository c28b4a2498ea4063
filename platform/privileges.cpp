// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privileges.h"

#include <sys/auxv.h>
#include <linux/securebits.h>
#include <sys/capability.h>

#include <cstdlib>
#include <memory>

namespace corvane::privileges {

namespace {

using CapState = std::unique_ptr<std::remove_pointer_t<cap_t>, int (*)(void*)>;

CapState currentCaps() { return CapState(cap_get_proc(), cap_free); }

bool hasFlag(cap_t caps, cap_value_t value, cap_flag_t set) {
  cap_flag_value_t on = CAP_CLEAR;
  return caps && cap_get_flag(caps, value, set, &on) == 0 && on == CAP_SET;
}

// The variables through which Qt would load code from a folder of the user's choice.
constexpr const char* kPluginPathVariables[] = {
    "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "QT_QPA_GENERIC_PLUGINS",
    "QT_STYLE_OVERRIDE", "QML2_IMPORT_PATH", "QML_IMPORT_PATH", "QT_CONF_PATH",
};

}  // namespace

bool canCaptureRaw() {
  const CapState caps = currentCaps();
  return hasFlag(caps.get(), CAP_NET_RAW, CAP_PERMITTED);
}

bool startedPrivileged() {
  if (getauxval(AT_SECURE) != 0) return true;
  const CapState caps = currentCaps();
  const CapState none(cap_init(), cap_free);
  return caps && none && cap_compare(caps.get(), none.get()) != 0;
}

bool passRawCaptureToChildren() {
  const CapState caps = currentCaps();
  if (!hasFlag(caps.get(), CAP_NET_RAW, CAP_PERMITTED)) return false;
  // An ambient capability must be inheritable first, which a permitted one may become.
  const cap_value_t raw[] = {CAP_NET_RAW};
  if (cap_set_flag(caps.get(), CAP_INHERITABLE, 1, raw, CAP_SET) != 0 || cap_set_proc(caps.get()) != 0)
    return false;
  return cap_set_ambient(CAP_NET_RAW, CAP_SET) == 0;
}

bool dropAllCapabilities(std::string& error) {
  const CapState caps = currentCaps();
  // Root with CAP_SETPCAP also locks root's exceptions, so that starting a
  // program never gives root's capabilities back. The bounding set stays:
  // the capture helper's own file capability is how capture goes on.
  if (hasFlag(caps.get(), CAP_SETPCAP, CAP_EFFECTIVE))
    cap_set_secbits(SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED);
  cap_reset_ambient();
  const CapState none(cap_init(), cap_free);
  if (!none || cap_set_proc(none.get()) != 0) {
    error = "cannot drop the capabilities";
    return false;
  }
  const CapState after = currentCaps();
  if (!after || cap_compare(after.get(), none.get()) != 0) {
    error = "a capability remained after dropping them all";
    return false;
  }
  return true;
}

void forgetPluginPaths() {
  for (const char* name : kPluginPathVariables) ::unsetenv(name);
}

std::string capabilityText() {
  const CapState caps = currentCaps();
  char* text = caps ? cap_to_text(caps.get(), nullptr) : nullptr;
  std::string result = text ? text : "unknown";
  cap_free(text);
  return result;
}

}  // namespace corvane::privileges

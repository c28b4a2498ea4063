// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/error_indicator.h"

namespace corvane::mme {

namespace {
// Holds one error code per thread, so a failure on one thread never shows on another.
thread_local int threadError = kNoError;
}  // namespace

int lastError() { return threadError; }
void setLastError(int code) { threadError = code; }
void clearLastError() { threadError = kNoError; }

}  // namespace corvane::mme

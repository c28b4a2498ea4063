// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calling thread's error indicator of the HomePlug AV layer: encoders,
// decoder and transfer engine leave a small code here when they fail. Our
// own per-thread value, not errno, so that library calls in between cannot
// overwrite it.
namespace corvane::mme {

enum ErrorCode : int {
  kNoError = 0,
  kErrorNotAvFrame = 1,          // not EtherType 0x88E1
  kErrorMissing = 14,            // a buffer or argument is missing, or a frame is unusable
  kErrorTransferInProgress = 16,
  kErrorRefused = 22,            // an argument or field value is refused
  kErrorTooSmall = 34,           // a buffer or frame is too small
  kErrorUnhandledType = 40,      // a message type the decoder does not handle
};

int lastError();
void setLastError(int code);
void clearLastError();

}  // namespace corvane::mme

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single-copy rule: one running copy per user. The running copy holds an
// exclusive flock on a lock file in the user's runtime folder. The kernel
// drops the lock when the process ends in any way, so a copy that crashed or
// was killed never blocks the next start, and refused starts leave nothing
// behind.
#include <string>

namespace corvane::app {

inline constexpr char kLockFileName[] = "corvane.lock";

// $XDG_RUNTIME_DIR/corvane.lock, else /tmp/corvane-<uid>/corvane.lock (the
// folder is created owner-only). Empty when no safe folder is available.
std::string defaultLockPath();

class SingleCopyLock {
 public:
  enum class Result { Acquired, AlreadyRunning, Unavailable };

  SingleCopyLock() = default;
  ~SingleCopyLock();
  SingleCopyLock(const SingleCopyLock&) = delete;
  SingleCopyLock& operator=(const SingleCopyLock&) = delete;

  // Tries to become the running copy. Unavailable: the lock file could not
  // be opened (the caller decides whether to run unchecked); error says why.
  Result acquire(const std::string& path, std::string& error);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // open lock file while held; closed on exec so tools never inherit it
};

}  // namespace corvane::app

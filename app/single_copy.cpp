// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane::app {

namespace {

// A folder in shared /tmp is only safe when it is ours alone.
bool isPrivateFolder(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link placed under this name fails the S_ISDIR test.
  if (lstat(path.c_str(), &info) != 0) return false;
  // 077 masks the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050 and fails.
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::string fallbackRuntimeFolder() {
  const std::string folder = "/tmp/corvane-" + std::to_string(getuid());
  // EEXIST is normal after the first run, but the folder found must still pass isPrivateFolder,
  // since other users can create names in /tmp too.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolder(folder) ? folder : std::string();
}

}  // namespace

std::string defaultLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? std::string(runtime) : fallbackRuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/" + kLockFileName;
}

SingleCopyLock::~SingleCopyLock() { release(); }

SingleCopyLock::Result SingleCopyLock::acquire(const std::string& path, std::string& error) {
  // A lock still held from an earlier call would conflict with the new one on the same file, even
  // within this process.
  release();
  if (path.empty()) {
    error = "no private runtime folder for the lock file";
    return Result::Unavailable;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may change errno, so the cause is saved first.
    const int cause = errno;
    close(fd);
    // Somebody else holds the lock; other errors mean that the check itself failed.
    if (cause == EWOULDBLOCK) return Result::AlreadyRunning;
    error = path + ": " + std::strerror(cause);
    return Result::Unavailable;
  }
  fd_ = fd;
  return Result::Acquired;
}

void SingleCopyLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor drops the flock
  fd_ = -1;
}

}  // namespace corvane::app

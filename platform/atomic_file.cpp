// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace corvane {

namespace {
std::atomic<long long> failureAfter{-1};
constexpr std::size_t kReadChunk = 4096;  // first read of a file of unknown size
// "<target>.tmp-<pid>-XXXXXX": the writer's process id tells a killed save's leftover from a live one.
constexpr std::string_view kTempMarker = ".tmp-";

std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all bytes, honouring the test hook's byte budget.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = size - done;
    const long long budget = failureAfter.load();
    if (budget >= 0) {
      if (budget == 0) return false;
      if (static_cast<long long>(chunk) > budget) chunk = static_cast<std::size_t>(budget);
      failureAfter.store(budget - static_cast<long long>(chunk));
    }
    const ssize_t n = ::write(fd, data + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

void setAtomicWriteFailureAfter(long long bytes) { failureAfter.store(bytes); }

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         FileMode mode) {
  // A killed earlier save of this file left its temporary copy: gone before this one takes room.
  removeStaleTemporaries(path);
  std::string temp = path + std::string(kTempMarker) + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates 0600; a normal file gets the usual 0644 before any byte.
  if (mode == FileMode::Normal) ::fchmod(fd, 0644);
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, FileMode mode) {
  return writeFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()), mode);
}

namespace {

// Opens a regular file of at most `limit` bytes for reading; the descriptor (or -1) and its size.
ReadStatus openRegularFile(const std::string& path, std::size_t limit, int& fd, std::size_t& size) {
  // Non-blocking, so that opening a FIFO returns at once; the type is checked before any read.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
  struct stat info {};
  ReadStatus status = ReadStatus::Ok;
  if (::fstat(fd, &info) != 0)
    status = ReadStatus::Failed;
  else if (!S_ISREG(info.st_mode))
    status = ReadStatus::NotRegular;
  else if (static_cast<std::size_t>(info.st_size) > limit)
    status = ReadStatus::TooLarge;
  size = static_cast<std::size_t>(info.st_size);
  if (status != ReadStatus::Ok) {
    ::close(fd);
    fd = -1;
  }
  return status;
}

}  // namespace

ReadStatus probeRegularFile(const std::string& path, std::size_t limit) {
  int fd = -1;
  std::size_t size = 0;
  const ReadStatus status = openRegularFile(path, limit, fd, size);
  if (fd >= 0) ::close(fd);
  return status;
}

ReadStatus readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  int fd = -1;
  std::size_t size = 0;
  if (const ReadStatus status = openRegularFile(path, limit, fd, size); status != ReadStatus::Ok) return status;
  // One byte more than the size, so the end of the file shows in the first pass;
  // a file that grows while it is read stops at limit + 1 bytes.
  out.resize(size > 0 ? size + 1 : std::min(kReadChunk, limit + 1));
  std::size_t got = 0;
  ReadStatus status = ReadStatus::Ok;
  for (;;) {
    if (got == out.size()) {
      if (got > limit) break;
      out.resize(std::min(out.size() * 2, limit + 1));
    }
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error (a failing disk) is a failure, not a short file.
    if (n < 0) status = ReadStatus::Failed;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (status == ReadStatus::Ok && got > limit) status = ReadStatus::TooLarge;
  out.resize(status == ReadStatus::Ok ? got : 0);
  return status;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit) {
  return readRegularFile(path, out, limit) == ReadStatus::Ok;
}

std::string readProblemText(ReadStatus status, const std::string& what, const std::string& path,
                            std::size_t limit) {
  const std::string named = what + " " + path;
  switch (status) {
    case ReadStatus::Ok: return {};
    case ReadStatus::Missing: return named + " does not exist";
    case ReadStatus::NotRegular: return named + " is not a regular file (a folder, a pipe or a device is never read)";
    case ReadStatus::TooLarge:
      return named + " is larger than such a file can be (more than " + std::to_string(limit) + " bytes)";
    case ReadStatus::Failed: return named + " could not be read";
  }
  return named + " could not be read";
}

TargetWrite writeToTarget(const std::string& path, const std::string& text) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
    // A symbolic link to a regular file: the file it names is replaced, the link stays.
    char resolved[PATH_MAX];
    const bool link = ::realpath(path.c_str(), resolved) != nullptr;
    return writeFileAtomically(link ? std::string(resolved) : path, text) ? TargetWrite::Written
                                                                         : TargetWrite::Failed;
  }
  if (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) return TargetWrite::Refused;
  // A FIFO nobody reads would block the open: refused, as nothing would take the text.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENXIO ? TargetWrite::Refused : TargetWrite::Failed;
  // Back to blocking writes: a pipe's reader takes the text at its own pace.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool ok = writeAll(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return (::close(fd) == 0 && ok) ? TargetWrite::Written : TargetWrite::Failed;
}

std::string fileNameFromTitle(std::string_view title) {
  std::string name(title);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

int removeStaleTemporaries(const std::string& path) {
  const std::string base = baseOf(path);
  return removeStaleTemporaries(folderOf(path), [&base](std::string_view name) { return name == base; });
}

int removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view name)>& isTarget) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    // The last marker is the writer's: mkstemp's characters hold no dot.
    const auto marker = name.rfind(kTempMarker);
    if (marker == std::string_view::npos || !isTarget(name.substr(0, marker))) continue;
    const std::string_view rest = name.substr(marker + kTempMarker.size());
    int pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // The writer's pid, a dash and mkstemp's six characters.
    if (error != std::errc{} || pid <= 0 || std::string_view(end, rest.data() + rest.size()).size() != 7 ||
        *end != '-')
      continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still be saving
    const std::string full = folder + "/" + std::string(name);
    struct stat info {};
    if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace corvane

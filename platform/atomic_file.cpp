#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace corvane {

namespace {
std::atomic<long long> failureAfter{-1};
constexpr std::size_t kReadChunk = 4096;  // first read of a file of unknown size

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
  std::string temp = path + ".XXXXXX";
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

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0 && info.st_size > 0;
  // One byte more than the size, so the end of the file shows in the first pass.
  out.resize(sized ? static_cast<std::size_t>(info.st_size) + 1 : kReadChunk);
  std::size_t got = 0;
  bool ok = true;
  for (;;) {
    if (got == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error (a folder, a failing disk) is a failure, not a short file.
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(ok ? got : 0);
  return ok;
}

}  // namespace corvane

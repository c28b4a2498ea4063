#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace corvane {

namespace {
std::atomic<long long> failureAfter{-1};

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace corvane

// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/rule_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/atomic_file.h"

namespace corvane::qos {

namespace {

// Keeps rules in a plain vector searched by key, and moves them to and from small text files.
// Loading reads the head of a file, splits it into lines and puts each well-formed one through
// putRuleEntry, so a repeated key keeps its last value. Dropping only clears a flag, and saving
// skips entries without it, so a deleted rule is remembered in memory but not in the file.
constexpr std::string_view kLineEnd = "\r\n";

std::string cutText(std::string_view text) {
  return std::string(text.substr(0, kRuleTextMax));
}

std::vector<RuleEntry>::iterator findKey(std::vector<RuleEntry>& entries, std::string_view key) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const RuleEntry& e) { return e.key == key; });
}

// An empty folder is the missing Setting folder: no path at all, never "/name".
std::string rulePath(const std::string& settingFolder, const std::string& name) {
  if (settingFolder.empty()) return {};
  return settingFolder + "/" + name;
}

// Opens (creating it empty when missing) and reads at most `limit` bytes.
bool readHead(const std::string& path, std::size_t limit, std::string& text) {
  // Non-blocking, so that a FIFO in the file's place cannot hold the open; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return false;
  struct stat info {};
  // Tested on the open descriptor, so the file checked is the very one that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  text.assign(limit, '\0');
  std::size_t got = 0;
  bool ok = true;
  // A read may return fewer bytes than asked, so it is repeated until the limit, the end of the
  // file or an error. An interrupted call is simply tried again.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return ok;
}

void putLine(RuleList& list, std::string_view line) {
  const auto equals = line.find('=');
  if (line.empty() || equals == std::string_view::npos || line.size() > kRuleTextMax) return;
  putRuleEntry(list, line.substr(0, equals), line.substr(equals + 1));
}

}  // namespace

RuleList newRuleList() {
  RuleList list;
  list.entries_.emplace_back();
  return list;
}

void putRuleEntry(RuleList& list, std::string_view key, std::string_view value) {
  auto& entries = list.entries_;
  // Cut before the search, so that a long key finds the entry stored under its cut form and no
  // duplicate arises.
  const std::string fullKey = cutText(key);
  auto entry = findKey(entries, fullKey);
  if (entry == entries.end()) {
    // Only a never-used last entry is taken over: a dropped one must stay so
    // that its removal is still sent.
    const bool lastUnused = !entries.empty() && !entries.back().inUse &&
                            entries.back().key.empty() && entries.back().value.empty();
    if (!lastUnused) entries.emplace_back();
    // Fetched anew, since emplace_back may have moved the entries. With A put into the empty head
    // entry and then dropped, putting B appends a second entry, while putting A again revives the
    // first.
    entry = entries.end() - 1;
    entry->key = fullKey;
  }
  entry->inUse = true;
  entry->value = cutText(value);
}

void dropRuleEntry(RuleList& list, std::string_view key) {
  auto entry = findKey(list.entries_, key);
  if (entry != list.entries_.end()) entry->inUse = false;
}

// For one rule in use and one dropped this gives 1, or 2 with includeFree. The untouched head
// entry is not counted either way.
int countRuleEntries(const RuleList& list, bool includeFree) {
  return static_cast<int>(std::count_if(
      list.entries().begin(), list.entries().end(), [&](const RuleEntry& e) {
        return e.inUse || (includeFree && (!e.key.empty() || !e.value.empty()));
      }));
}

void freeRuleList(RuleList& list) {
  list.entries_.clear();
  list.entries_.shrink_to_fit();
}

bool loadRuleFile(RuleList& list, const std::string& settingFolder, const std::string& name) {
  const std::string path = rulePath(settingFolder, name);
  // A save killed midway left its temporary copy beside the file.
  if (!path.empty()) removeStaleTemporaries(path);
  std::string text;
  if (path.empty() || !readHead(path, kRuleFileReadMax, text)) return true;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find(kLineEnd);
    putLine(list, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + kLineEnd.size());
  }
  return true;
}

bool saveRuleFile(const RuleList& list, const std::string& settingFolder, const std::string& name) {
  const std::string path = rulePath(settingFolder, name);
  if (path.empty()) return false;
  std::string text;
  for (const RuleEntry& e : list.entries()) {
    if (e.inUse) text.append(e.key).append("=").append(e.value).append(kLineEnd);
  }
  return writeFileAtomically(path, text);
}

std::string formatText(const char* format, ...) {
  char buffer[kFormatTextMax + 1];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length even when it cuts, so 2000 characters give n = 2000 and a
  // text of 1023. Only a negative n means failure; the buffer's terminating zero marks the real
  // end.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string{} : std::string(buffer);
}

}  // namespace corvane::qos

// SPDX-License-Identifier: GPL-3.0-or-later
// scan.log is written as the scan goes, not replaced whole: a disk that fills
// while it is written cuts the log short at that byte, and the scan goes on
// as before.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include "discovery/discovery_bench.h"
#include "support/write_faults.h"

namespace corvane::test {
namespace {

using discovery::testing::ScenarioBench;

constexpr std::size_t kStampLength = 24;  // asctime's text before its line break

// No file of this process may grow past `bytes` while it lives: the disk is
// full from there on. Writes past it fail instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), saved_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

struct ScanRun {
  std::string log;               // its time stamp blanked
  std::vector<Mac> presentMacs;  // what the scan reports on the current card
};

ScanRun scanHomeNetwork(std::optional<std::size_t> limit) {
  ScenarioBench bench("home-av");
  bench.discovery.settings.diagnosticsLevel = discovery::kScanLogLevel;
  bench.discovery.settings.workingFolder = bench.folder.path();
  {
    std::optional<FileSizeLimit> full;
    if (limit) full.emplace(*limit);
    EXPECT_TRUE(bench.discovery.startScanEngine(30, 3, true));
    bench.runCycles(2);
  }
  ScanRun run;
  std::ifstream in(bench.folder.file(discovery::kScanLogFileName), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.log = text.str();
  for (std::size_t i = 0; i < std::min(run.log.size(), kStampLength); ++i) run.log[i] = '#';
  for (const auto& slot : bench.discovery.currentNetwork().remotes)
    if (slot.present) run.presentMacs.push_back(slot.mac);
  return run;
}

TEST(ScanLogFaults, ADiskThatFillsCutsTheLogThereAndTheScanGoesOn) {
  const ScanRun whole = scanHomeNetwork(std::nullopt);
  ASSERT_FALSE(whole.presentMacs.empty());
  ASSERT_GT(whole.log.size(), kStampLength);
  const auto limits = faultPoints(whole.log.size(), {}, 0);  // each step is a whole scan
  for (const std::size_t limit : limits) {
    const ScanRun cut = scanHomeNetwork(limit);
    ASSERT_EQ(cut.presentMacs, whole.presentMacs) << "disk full at " << limit;
    ASSERT_EQ(cut.log, whole.log.substr(0, limit)) << "disk full at " << limit;
  }
  std::printf("[ figures  ] scan.log: the disk full at %zu lengths, log of %zu bytes\n",
              limits.size(), whole.log.size());
}

}  // namespace
}  // namespace corvane::test

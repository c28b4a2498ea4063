// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzers' seeds and former crashes, replayed in every build of the suite
// (plain, ASan+UBSan, TSan) through the fuzzers' own bodies.
#include "support/fuzz_replay.h"

#include <gtest/gtest.h>

extern "C" {
// Each fuzzer body, linked in under its own C name, is paired with a target name and passed to one
// parameterised test, which hands both to replayFuzzInputs.
int replay_database(const std::uint8_t*, std::size_t);
int replay_preferences(const std::uint8_t*, std::size_t);
int replay_rule_file(const std::uint8_t*, std::size_t);
int replay_vendor_table(const std::uint8_t*, std::size_t);
int replay_av_decoder(const std::uint8_t*, std::size_t);
int replay_hp1_replies(const std::uint8_t*, std::size_t);
}

namespace corvane::test {
namespace {

struct Target {
  const char* name;
  FuzzBody body;
};

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndFormerCrashesRunClean) {
  // A count of zero fails, so a target for which no inputs were replayed cannot pass by having run
  // nothing.
  EXPECT_GT(replayFuzzInputs(GetParam().name, GetParam().body), 0u) << "no seeds";
}

// The target names become the endings of the test names, so they have to be unique and use just
// letters, digits and underscores, or googletest refuses them.
INSTANTIATE_TEST_SUITE_P(Fuzzers, FuzzReplay,
                         ::testing::Values(Target{"database", replay_database},
                                           Target{"preferences", replay_preferences},
                                           Target{"rule_file", replay_rule_file},
                                           Target{"vendor_table", replay_vendor_table},
                                           Target{"av_decoder", replay_av_decoder},
                                           Target{"hp1_replies", replay_hp1_replies}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test

// Restart and factory defaults against the simulated adapter: the adapter's
// state afterwards, and an adapter that never answers.
#include <gtest/gtest.h>

#include "discovery/network_identification.h"
#include "discovery/parameter_block.h"
#include "mme/frame_layout.h"
#include "security/keys.h"
#include "upgrade/adapter_care.h"
#include "upgrade_bench.h"

namespace corvane::upgrade {
namespace {

using test::AvBench;

// Runs restart and factory defaults on a bench whose simulated device and clock stand in for
// hardware, so elapsed times are read from bench.clock. The tests note keys, time or both before
// the call, then compare the reported outcome with what the device itself holds and how often it
// rebooted. The cases cover a normal restart, a reset to the public key and an address that nobody
// answers.
TEST(AdapterCare, RestartWaitsForTheAdapterToAnswerAgainAndKeepsItsState) {
  AvBench bench(3);
  const security::KeyBlock key = bench.device().nmk();
  const std::uint64_t start = bench.clock.nowMs();
  const CareResult result = restartAdapter(bench.services(), bench.target("INT6400"), mme::kAvLocalAddress);
  EXPECT_EQ(result.outcome, CareOutcome::Done);
  EXPECT_EQ(result.firmware, bench.device().firmwareText());
  EXPECT_EQ(bench.device().rebootCount(), 1);
  EXPECT_GE(bench.clock.nowMs() - start, 3000u) << "it answered only after its reboot";
  EXPECT_EQ(bench.device().nmk(), key);
  EXPECT_EQ(bench.sent(mme::kMsgResetDevice).size(), 1u);
}

TEST(AdapterCare, FactoryDefaultsPutThePublicKeyAndKeepTheDevicePassword) {
  AvBench bench(3);
  // The device's own password is offered along with a private network key, so the device starts
  // away from the public key. The assertion after it makes sure the later reset has something to
  // change.
  bench.device().offerKey(bench.device().dak(), security::deriveNetworkMembershipKey("Our Own Network"));
  ASSERT_NE(bench.device().nmk(), discovery::kPublicAvNetworkKey);
  const security::KeyBlock dak = bench.device().dak();
  const CareResult result = restoreFactoryDefaults(bench.services(), bench.target("INT6400"));
  EXPECT_EQ(result.outcome, CareOutcome::Done);
  EXPECT_EQ(bench.device().nmk(), discovery::kPublicAvNetworkKey);
  const auto block = bench.device().parameterBlock();
  // The key has to be in the stored parameter block too, not just in the value the device reports.
  EXPECT_TRUE(std::equal(discovery::kPublicAvNetworkKey.begin(), discovery::kPublicAvNetworkKey.end(),
                         block.begin() + discovery::kPibNetworkKeyOffset));
  EXPECT_EQ(bench.device().dak(), dak);
}

TEST(AdapterCare, AnAdapterThatNeverAnswersIsReportedAndNotWaitedFor) {
  AvBench bench(3);
  const Mac stranger{0x00, 0xB0, 0x52, 0x77, 0x77, 0x77};
  const std::uint64_t start = bench.clock.nowMs();
  const CareResult result = restartAdapter(bench.services(), bench.target("INT6400"), stranger);
  EXPECT_EQ(result.outcome, CareOutcome::NoAnswer);
  // Well below the 3000 ms a real restart takes in the first test, so the wait for a reboot was
  // not entered.
  EXPECT_LT(bench.clock.nowMs() - start, 1000u);
  EXPECT_EQ(bench.device().rebootCount(), 0);
  EXPECT_FALSE(careProblemText(result.outcome, "restart").empty());
}

}  // namespace
}  // namespace corvane::upgrade

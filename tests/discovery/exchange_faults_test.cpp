// Scans through devices that misbehave and a medium that loses and repeats
// frames: every answer is matched to its request, every wait and loop ends.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "discovery_bench.h"
#include "mme/transfer_state.h"

namespace corvane::discovery::testing {
namespace {

using json = nlohmann::json;

// A named scenario changed by `change`, written to a file of `folder`.
std::string changedScenario(const TempDir& folder, const std::string& name, const std::function<void(json&)>& change) {
  json root = json::parse(sim::scenarioJson(name));
  change(root);
  const std::string path = folder.file(name + "-changed.json");
  std::ofstream(path) << root.dump();
  return path;
}

std::size_t readRequestsSent(const link::SimWire& wire) {
  std::size_t count = 0;
  for (const auto& frame : wire.sentFrames("sim0"))
    if (frame.size() > 16 && frame[12] == 0x88 && frame[13] == 0xE1 && frame[15] == 0x24 && frame[16] == 0xA0) ++count;
  return count;
}

// The stations of card 0 with their rates.
std::map<Mac, double> stationRates(Discovery& discovery) {
  std::map<Mac, double> rates;
  for (const RemoteDevice& slot : discovery.cards()[0].remotes)
    if (slot.present && slot.mac != kZeroMac) rates[slot.mac] = slot.rates.currentMbps;
  return rates;
}

TEST(MisbehavingDevice, TheKeyReadEndsWithinItsBoundAndTheScanGoesOn) {
  // At most the block's length in chunks (the longest block taken: 12) plus the retries.
  constexpr std::size_t kMostReadRequests = 12 + mme::kStepRetries;
  TempDir folder;
  for (const char* fault : {"repeatLastChunk", "offsetZero", "emptyChunks", "neverDone"}) {
    SCOPED_TRACE(fault);
    const std::string path = changedScenario(folder, "home-av", [&](json& root) {
      root["devices"][0]["readFault"] = fault;  // the card's local device
    });
    ScenarioBench bench(path);
    const std::uint64_t start = bench.clock.nowMs();
    ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
    const std::size_t reads = readRequestsSent(bench.network->wire());
    EXPECT_GE(reads, 1u);
    EXPECT_LE(reads, kMostReadRequests);
    EXPECT_LT(bench.clock.nowMs() - start, 2000u) << "the key read's deadline is 1 s";
    EXPECT_FALSE(bench.discovery.avNetworkKeyRead());
    bench.runCycles(1);
    EXPECT_EQ(stationRates(bench.discovery).size(), 3u) << "the scan goes on";
  }
}

// Only a block of the one layout this program knows (3.3) gives the network
// key: in a block of another version, bytes 100-115 may be anything.
TEST(LocalKeyRead, OnlyABlockOfAKnownVersionGivesTheKey) {
  struct Case {
    int major, minor;
    bool keyRead;
  } cases[] = {{3, 3, true}, {3, 4, false}, {2, 0, false}, {1, 4, false}, {4, 3, false}, {255, 255, false}};
  TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    const std::string path = changedScenario(folder, "home-av", [&](json& root) {
      root["devices"][0]["pibMajor"] = c.major;  // the card's local device
      root["devices"][0]["pibMinor"] = c.minor;
    });
    ScenarioBench bench(path);
    ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
    EXPECT_EQ(bench.discovery.avNetworkKeyRead(), c.keyRead);
    EXPECT_EQ(bench.discovery.cards()[0].networkKey != security::KeyBlock{}, c.keyRead);
  }
}

TEST(LossyMedium, EveryFamilyIsNamedAndListedRightWithinThreeCycles) {
  TempDir folder;
  for (const char* scenario : {"home-av", "turbo", "hp1"}) {
    SCOPED_TRACE(scenario);
    ScenarioBench quiet(scenario);
    ASSERT_TRUE(quiet.discovery.startScanEngine(30, 3, true));
    quiet.runCycles(1);
    const std::string name(fixedText(quiet.discovery.cards()[0].networkName));
    const std::map<Mac, double> rates = stationRates(quiet.discovery);
    ASSERT_FALSE(rates.empty());

    const std::string path = changedScenario(folder, scenario, [](json& root) {
      root["faults"] = {{"loss", 0.1}, {"duplication", 0.2}, {"localToo", true}};
    });
    ScenarioBench lossy(path);
    lossy.discovery.startScanEngine(30, 3, true);
    bool right = false;
    for (int cycle = 0; cycle < 3 && !right; ++cycle) {
      lossy.runCycles(1);
      right = std::string(fixedText(lossy.discovery.cards()[0].networkName)) == name &&
              stationRates(lossy.discovery) == rates;
    }
    EXPECT_TRUE(right) << "named \"" << fixedText(lossy.discovery.cards()[0].networkName) << "\", "
                       << stationRates(lossy.discovery).size() << " stations";
  }
}

}  // namespace
}  // namespace corvane::discovery::testing

// SPDX-License-Identifier: GPL-3.0-or-later
// Figure 5: key derivations per second and decoded frames per second.
// Pure processor work: no clock, no waits.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "link/adapter_table.h"
#include "link/sim_wire.h"
#include "mme/message_layer.h"
#include "platform/clock.h"
#include "security/keys.h"
#include "harness/sim_frames.h"
#include "harness/statistics.h"

namespace corvane::bench {
namespace {

// Texts of the length users type: a network name and a device password.
constexpr const char* kNetworkName = "Corvane Private";
constexpr const char* kDevicePassword = "KQWJ-RMTB-HZEX-PLNA";

void BM_DeriveNetworkMembershipKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(security::deriveNetworkMembershipKey(kNetworkName));
  state.SetItemsProcessed(state.iterations());
}

void BM_DeriveDeviceAccessKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(security::deriveDeviceAccessKey(kDevicePassword));
  state.SetItemsProcessed(state.iterations());
}

void BM_DeriveHomePlug1Key(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(security::deriveHomePlug1Key(kNetworkName));
  state.SetItemsProcessed(state.iterations());
}

// The floor of a derivation: the same 1,000 chained digests with one
// context and one fetched algorithm, so that only the hashing is left.
void chainedDigests(benchmark::State& state, const char* algorithm) {
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, algorithm, nullptr), EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  constexpr int kRounds = 1000;
  for (auto _ : state) {
    EVP_DigestInit_ex2(context.get(), md.get(), nullptr);
    EVP_DigestUpdate(context.get(), kNetworkName, std::strlen(kNetworkName));
    EVP_DigestFinal_ex(context.get(), digest, &length);
    for (int round = 1; round < kRounds; ++round) {
      EVP_DigestInit_ex2(context.get(), md.get(), nullptr);
      EVP_DigestUpdate(context.get(), digest, length);
      EVP_DigestFinal_ex(context.get(), digest, &length);
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ChainedSha256Floor(benchmark::State& state) { chainedDigests(state, "SHA256"); }
void BM_ChainedMd5Floor(benchmark::State& state) { chainedDigests(state, "MD5"); }

// The decoder needs a layer, which needs a link; neither is touched while decoding.
struct DecoderBench {
  ManualClock clock;
  link::SimWire wire{clock};
  link::Link link{wire, clock};
  mme::MessageLayer layer{link};
  mme::AvResult result;
};

void decodeFrames(benchmark::State& state, const std::array<const Frame*, 3>& frames, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (frames[i]->empty()) return state.SkipWithError("the simulated adapter did not answer");
  DecoderBench bench;
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.layer.decodeAvMessage(std::span(*frames[next]), bench.result));
    benchmark::ClobberMemory();
    next = next + 1 == count ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

const LocalAnswers& answers() {
  static const LocalAnswers a = homeAvLocalAnswers();
  return a;
}

void BM_DecodeGetVersion(benchmark::State& state) { decodeFrames(state, {&answers().getVersion}, 1); }
void BM_DecodeNetworkInfo(benchmark::State& state) { decodeFrames(state, {&answers().networkInfo}, 1); }
void BM_DecodeConfigBlock(benchmark::State& state) { decodeFrames(state, {&answers().configBlock}, 1); }
// The three in turn, as a scan cycle and an upgrade probe meet them.
void BM_DecodeMix(benchmark::State& state) {
  decodeFrames(state, {&answers().getVersion, &answers().networkInfo, &answers().configBlock}, 3);
}

}  // namespace

BENCHMARK(BM_DeriveNetworkMembershipKey)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DeriveDeviceAccessKey)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DeriveHomePlug1Key)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_ChainedSha256Floor)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_ChainedMd5Floor)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DecodeGetVersion)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DecodeNetworkInfo)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DecodeConfigBlock)->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_DecodeMix)->Apply([](auto* b) { withSpread(b); });

}  // namespace corvane::bench

BENCHMARK_MAIN();

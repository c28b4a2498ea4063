// SPDX-License-Identifier: GPL-3.0-or-later
// The av_decoder fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_av_decoder
#include "fuzz/fuzz_av_decoder.cpp"

// SPDX-License-Identifier: GPL-3.0-or-later
// The hp1_replies fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_hp1_replies
#include "fuzz/fuzz_hp1_replies.cpp"

// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_preferences
#include "fuzz/fuzz_preferences.cpp"

// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_bitmap
#include "fuzz/fuzz_bitmap.cpp"

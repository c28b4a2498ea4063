// SPDX-License-Identifier: GPL-3.0-or-later
// The vendor_table fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_vendor_table
#include "fuzz/fuzz_vendor_table.cpp"

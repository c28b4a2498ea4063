// SPDX-License-Identifier: GPL-3.0-or-later
// The database fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_database
#include "fuzz/fuzz_database.cpp"

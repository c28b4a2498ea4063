// SPDX-License-Identifier: GPL-3.0-or-later
// The rule_file fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_rule_file
#include "fuzz/fuzz_rule_file.cpp"

// The database fuzzer's body, under another name, for the replay test.
#define LLVMFuzzerTestOneInput replay_database
#include "fuzz/fuzz_database.cpp"

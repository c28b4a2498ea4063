#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzzer for CORVANE_FUZZ_SECONDS (default 25) from its seed corpus;
# new inputs it finds stay in the work folder, so the next run starts from them.
#   run_fuzz_target.sh <fuzzer> <seed folder> <work folder>
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
seconds=${CORVANE_FUZZ_SECONDS:-25}
mkdir -p "$work/corpus"
corpora=("$work/corpus")
[ -d "$seeds" ] && corpora+=("$seeds")
log="$work/last-run.log"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/" "${corpora[@]}" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
result=$([ "$status" -eq 0 ] && echo "no crash" || echo "FAILED")
echo "$(basename "$fuzzer"): ${runs:-?} executions in ${seconds} s, $result," \
  "$(ls "$work/corpus" | wc -l) inputs in the work corpus" | tee "$work/summary.txt"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$(basename "$fuzzer") failed (exit $status); the input is in $work/ (crash-*, leak-*, timeout-*)"
fi
exit "$status"

#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each from its corpus for a bounded time, all at
# once, under the address and undefined-behaviour sanitizers. Fails on any finding.
#
#   fuzz/run.sh [SECONDS]     (default 60 seconds for each target)
#
# New inputs go to build-fuzz/corpus/<target>/, findings to build-fuzz/findings/; the seeds in
# fuzz/corpus/ are only read. A finding's input is the file named in the target's log; add it to
# fuzz/corpus/<target>/ once it is fixed, as a regression case.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-60}
build=build-fuzz
targets=(import_fuzzer export_fuzzer device_table_fuzzer config_fuzzer workbook_fuzzer merge_fuzzer)

compiler=${CXX:-$(command -v clang++-14 || command -v clang++)}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

declare -A max_len=([import_fuzzer]=32768 [export_fuzzer]=32768 [device_table_fuzzer]=80000
  [config_fuzzer]=1024 [workbook_fuzzer]=65536 [merge_fuzzer]=65536)
mkdir -p "$build/findings"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  "$build/bin/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -n 1)
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz: $t: FINDING (log $build/$t.log):"
    tail -n 40 "$build/$t.log"
  fi
done
exit "$failed"

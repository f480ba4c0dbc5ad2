#!/usr/bin/env bash
# Builds the programs, runs the benchmark and draws its plot.
#
#   scripts/bench.sh [BENCH-OPTION...]
#
# Writes docs/bench/results.csv and docs/bench/scaling.png and prints the table. The options go
# to tavorin-bench (for instance --repeats=7 or --sizes=1000,10000); the build is the native
# preset's (Release with debug info) in build-bench/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh native bench

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tavorin-bench tavorin-cli

out=docs/bench
mkdir -p "$out"
"$build/bin/tavorin-bench" --csv="$out/results.csv" "$@" | tee "$out/table.txt"

# Seconds per conversion against tags, log-log; missing import and check figures (above the most
# tags an import can make) are left out of their lines.
gnuplot <<GNUPLOT
set terminal pngcairo size 900,600 font "sans,11"
set output "$out/scaling.png"
set datafile separator ","
set datafile missing ""
set key autotitle columnhead
set logscale xy
set xrange [500:1e6]
set format x "10^{%L}"
set format y "10^{%L}"
set grid xtics ytics mxtics mytics
set xlabel "tags"
set ylabel "seconds per conversion (median)"
set title "Tavorin conversions against the cost of the bytes"
set key bottom right
plot "$out/results.csv" using 1:4 with linespoints lw 2 pt 7 title "export", \
     "" using 1:40 with linespoints lw 2 pt 9 title "check", \
     "" using 1:8 with linespoints lw 2 pt 5 title "import", \
     "" using 1:6 with linespoints lw 2 dt 2 pt 6 title "copy of the bytes (export's reference)", \
     "" using 1:10 with linespoints lw 2 dt 2 pt 4 title "open, write, close per record (import's floor)"
GNUPLOT
echo "bench: wrote $out/results.csv and $out/scaling.png"

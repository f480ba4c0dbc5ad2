#!/usr/bin/env bash
# Builds the programs, runs the benchmark and draws its plot.
#
#   scripts/bench.sh [--wine] [BENCH-OPTION...]
#
# Writes docs/bench/results.csv and docs/bench/scaling.png and prints the table, then counts the
# instructions per row of every conversion under callgrind (tavorin-bench --instructions) into
# docs/bench/instructions.txt. The options go
# to tavorin-bench (for instance --repeats=7 or --sizes=1000,10000); the build is the native
# preset's (Release with debug info) in build-bench/. With --wine, the Windows console program
# (the windows preset's tavorin-cli.exe) is measured too, run under wine, into
# docs/bench/results-wine.csv; the plot then shows its conversions beside the native ones.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
wine=false
if [ "${1:-}" = --wine ]; then
  wine=true
  shift
fi
scripts/install-deps.sh native bench

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tavorin-bench tavorin-cli

out=docs/bench
mkdir -p "$out"
"$build/bin/tavorin-bench" --csv="$out/results.csv" "$@" | tee "$out/table.txt"
# The sizes of the instruction counts are tavorin-bench's own (10,000 and 65,434 tags).
"$build/bin/tavorin-bench" --instructions | tee "$out/instructions.txt"
wine_plot=
if $wine; then
  scripts/install-deps.sh windows
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$(nproc)" --target tavorin-cli tavorin-floor
  "$build/bin/tavorin-bench" --through-cli --cli=build-windows/tavorin-cli-wine.sh \
    --floor=build-windows/tavorin-floor-wine.sh \
    --csv="$out/results-wine.csv" "$@" | tee "$out/table-wine.txt"
fi
if [ -f "$out/results-wine.csv" ]; then
  wine_plot=", \"$out/results-wine.csv\" using 1:4 with linespoints lw 2 pt 9 title \"export, tavorin-cli.exe under wine\", \"\" using 1:8 with linespoints lw 2 pt 11 title \"import, tavorin-cli.exe under wine\""
fi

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
set title "Tavorin conversions against the plain copy of their bytes"
set key bottom right
plot "$out/results.csv" using 1:4 with linespoints lw 2 pt 7 title "export", \
     "" using 1:34 with linespoints lw 2 pt 13 title "check", \
     "" using 1:8 with linespoints lw 2 pt 5 title "import", \
     "" using 1:6 with linespoints lw 2 dt 2 pt 6 title "copy of the export's bytes", \
     "" using 1:10 with linespoints lw 2 dt 2 pt 4 title "copy of the import's bytes"$wine_plot
GNUPLOT
echo "bench: wrote $out/results.csv and $out/scaling.png"

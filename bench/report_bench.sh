#!/usr/bin/env bash
# Fills a database from a generated log of 31 days (100,000 lines a day), extends it with 400
# days of lighter traffic, and times every report for the month, one day and the 400 days, then
# the month's raw-record pages (first, last, filtered). The reader stops at the day after the
# machine's date, so only the lighter days up to then are analysed; a trend still lists all 400.
# Right after the analysis, the first showing of a few month reports as the program's window
# meets them (open_report, each in a fresh process) comes before the repeated builds.
# Usage: bench/report_bench.sh [BUILD_DIR] [WORK_DIR]   (a Release build gives the figures)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=${2:-/tmp/kovra-report-bench}
rm -rf "$work" && mkdir -p "$work"
cp -r "$build/bin/." "$work/home"
rm -f "$work/home/kovra.db"
python3 "$root/tests/tools/gen_analysis_log.py" "$work/month.log" --lines 3100000 --days 31
python3 "$root/tests/tools/gen_analysis_log.py" "$work/long.log" --lines 400000 --days 400 --visitors 300 --seed 5
"$build/bench/analyse_log" --home "$work/home" "$work/month.log" | tail -n 1
"$build/bench/analyse_log" --home "$work/home" --answer append "$work/long.log" | tail -n 1
for report in 1 16 25 33; do
  printf 'first showing of report %s: ' "$report"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/open_report" --home "$work/home" --site 0 \
    --report "$report" --month 2026/10 2>/dev/null
done
"$build/bench/report_timings" --home "$work/home" --site 0 --month 2026/10 --day 2026/10/15 \
  --period 2026/10/01 2027/11/04

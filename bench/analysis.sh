#!/bin/sh
# Analysis against compiling: generated scripts of 5,000 and 50,000 lines (ordinary code and
# many functions), and 50,000 lines with 1,000 errors put in (syntax errors, or type errors that
# only the checker finds). Prints the median processor time of each, their ratio, and the peak
# memory of one analysis per source byte.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${1:-5}
cmake --build "$BUILD" --target norv_analysis_timer >/dev/null
TIMER="$BUILD/bench/norv_analysis_timer"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for shape in ordinary functions; do
    for lines in 5000 50000; do
        python3 bench/workloads/generate_compile.py $shape $lines "$WORK/$shape-$lines.norv" /dev/null
    done
done
# Every 50th line gets a broken statement after it.
awk '{ print } NR % 50 == 0 { print "broken_" NR " = 1 +;" }' "$WORK/ordinary-50000.norv" > "$WORK/syntax-errors-50000.norv"
awk '{ print } NR % 50 == 0 { print "real t_" NR "; t_" NR " = \"s\" - 1;" }' "$WORK/ordinary-50000.norv" > "$WORK/type-errors-50000.norv"

printf '%-22s %10s %10s %7s %12s %12s %9s\n' script "compile ms" "analyze ms" ratio diagnostics "analyze MiB" "B/byte"
for script in ordinary-5000 functions-5000 ordinary-50000 functions-50000 syntax-errors-50000 type-errors-50000; do
    file="$WORK/$script.norv"
    compile=$("$TIMER" compile "$file" "$RUNS" | awk '{ print $2 }')
    analysis=$("$TIMER" analyze "$file" "$RUNS")
    analyze=$(echo "$analysis" | awk '{ print $2 }')
    count=$(echo "$analysis" | awk '{ print $4 }')
    kib=$( { /usr/bin/time -f %M "$TIMER" analyze "$file" 1 >/dev/null; } 2>&1 | tail -1)
    bytes=$(stat -c %s "$file")
    printf '%-22s %10s %10s %7.2f %12s %12.1f %9.1f\n' "$script" "$compile" "$analyze" \
        "$(echo "$analyze / $compile" | bc -l)" "$count" "$(echo "$kib / 1024" | bc -l)" \
        "$(echo "$kib * 1024 / $bytes" | bc -l)"
done

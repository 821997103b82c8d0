#!/usr/bin/env bash
# Times Norv against Lua 5.4, LuaJIT's interpreter (luajit -joff, running the same .lua program)
# and Python 3 on the workloads in bench/workloads, side by side: checks that the programs of
# each workload print the same text, times them in turns with hyperfine, and prints a table of
# medians, the Norv/Lua and Norv/LuaJIT ratios with their geometric means, and the peak memory
# of the Norv, Lua 5.4 and Python programs. Then times compiling alone (norv --check
# against luac5.4 -p) on generated scripts of five shapes at 5,000, 50,000 and 500,000 lines, and
# the cost of one call across the embedding API beside Lua 5.4's C API.
# Usage: bench/compare.sh [runs per program, default 5] [compile|workloads]
# With "compile", only the compile-speed part runs (not the call costs either); with
# "workloads", only the table of the workloads.
# NORV=path/to/norv times that runner instead of building this tree's (for a before/after).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
only=${2:-}

scripts/setup.sh
missing=()
for p in lua5.4 liblua5.4-dev luajit hyperfine python3 time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -z "${NORV:-}" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORV_BUILD_APP=OFF -DNORV_BUILD_BENCH=OFF >/dev/null
  cmake --build build-bench --target norv -j "$(nproc)" >/dev/null
  NORV=build-bench/norv
fi
norv="$NORV --time-limit 600"
python=/usr/bin/python3
luajit="luajit -joff"
workloads=(fib loop sieve nbody strings matmul closure primes
  sort editdist life bfs wordfreq orders search report permute)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Peak resident memory in KiB of one run.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# The speed of this shared machine drifts by up to a half over seconds, so the programs of one
# comparison take turns, a few runs each, instead of running all their runs in a row: a slow
# spell then weighs on all of them alike. Prints the median run time of each command named in
# the comma-separated first argument over the hyperfine exports that follow.
medians() {
  python3 -c '
import json, statistics, sys
names = sys.argv[1].split(",")
times = {name: [] for name in names}
for export in sys.argv[2:]:
    for result in json.load(open(export))["results"]:
        times[result["command"]] += result["times"]
print(*(statistics.median(times[name]) for name in names))' "$@"
}

if [ "$only" != compile ]; then
for w in "${workloads[@]}"; do
  dir=bench/workloads
  $norv "$dir/$w.norv" >"$out/$w.norv.txt"
  lua5.4 "$dir/$w.lua" >"$out/$w.lua.txt"
  $luajit "$dir/$w.lua" >"$out/$w.luajit.txt"
  $python "$dir/$w.py" >"$out/$w.py.txt"
  for peer in lua luajit py; do
    if ! cmp -s "$out/$w.norv.txt" "$out/$w.$peer.txt"; then
      echo "$w: the outputs of norv and $peer differ" >&2
      diff "$out/$w.norv.txt" "$out/$w.$peer.txt" >&2 || true
      exit 1
    fi
  done
done

rows=()
for w in "${workloads[@]}"; do
  dir=bench/workloads
  rm -f "$out"/run*.json
  for round in $(seq "$runs"); do
    warmup=0
    [ "$round" -gt 1 ] || warmup=1
    hyperfine -N --warmup "$warmup" --runs 1 --export-json "$out/run$round.json" \
      -n norv "$norv $dir/$w.norv" -n lua "lua5.4 $dir/$w.lua" -n luajit "$luajit $dir/$w.lua" \
      -n python "$python $dir/$w.py" >&2
  done
  rows+=("$w $(medians norv,lua,luajit,python "$out"/run*.json) \
$(peak $norv "$dir/$w.norv") $(peak lua5.4 "$dir/$w.lua") $(peak $python "$dir/$w.py")")
done

printf '%s\n' "${rows[@]}" | python3 -c '
import math, sys
print("| workload | Norv s | Lua 5.4 s | LuaJIT -joff s | Python s | Norv/Lua | Norv/LuaJIT -joff | "
      "Python/Norv | Norv MiB | Lua MiB | Python MiB |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
lua_ratios, luajit_ratios = [], []
for line in sys.stdin:
    w, n, l, j, p, mn, ml, mp = line.split()
    n, l, j, p = float(n), float(l), float(j), float(p)
    lua_ratios.append(n / l)
    luajit_ratios.append(n / j)
    print(f"| {w} | {n:.3f} | {l:.3f} | {j:.3f} | {p:.3f} | {n / l:.2f} | {n / j:.2f} | {p / n:.2f} | "
          f"{int(mn) / 1024:.1f} | {int(ml) / 1024:.1f} | {int(mp) / 1024:.1f} |")
geomean = lambda ratios: math.exp(sum(map(math.log, ratios)) / len(ratios))
print(f"| geometric mean | | | | | {geomean(lua_ratios):.2f} | {geomean(luajit_ratios):.2f} | | | | |")
'
fi

# Compile speed: each generated shape at three lengths, norv --check against luac5.4 -p on the
# equivalent Lua program: time (hyperfine median), MB of source per second, peak memory, and
# the ratios. Ten times the lines should take at most ten times the time and memory.
# The shorter compiles last milliseconds, where a median of a handful of runs mostly measures
# the scheduler, so they run at least 15 times, three at a turn (medians); the 500,000-line
# ones 3 times.
if [ "$only" != workloads ]; then
compile_runs=$(( runs > 15 ? runs : 15 ))
compile_rows=()
for shape in ordinary functions expressions strings nesting; do
  for lines in 5000 50000 500000; do
    n="$out/$shape$lines.norv"
    l="$out/$shape$lines.lua"
    python3 bench/workloads/generate_compile.py "$shape" "$lines" "$n" "$l"
    rounds=$(( compile_runs / 3 ))
    [ "$lines" -lt 500000 ] || rounds=1
    rm -f "$out"/c*.json
    for round in $(seq "$rounds"); do
      hyperfine -N --warmup 1 --runs 3 --export-json "$out/c$round.json" \
        -n norv "$NORV --check $n" -n luac "luac5.4 -p $l" >&2
    done
    compile_rows+=("$shape $lines $(stat -c %s "$n") $(stat -c %s "$l") $(medians norv,luac "$out"/c*.json) \
$(peak "$NORV" --check "$n") $(peak luac5.4 -p "$l")")
    rm -f "$n" "$l"
  done
done
printf '%s\n' "${compile_rows[@]}" | python3 -c '
import sys
print()
print("| shape | lines | norv s | norv MB/s | norv MiB | luac s | luac MB/s | luac MiB | speed norv/luac | memory norv/luac |")
print("|---|---|---|---|---|---|---|---|---|---|")
for line in sys.stdin:
    shape, lines, nb, lb, n, l, mn, ml = line.split()
    nb, lb, n, l, mn, ml = int(nb), int(lb), float(n), float(l), int(mn), int(ml)
    print(f"| {shape} | {int(lines):,} | {n:.3f} | {nb / n / 1e6:.1f} | {mn / 1024:.1f} | {l:.3f} | "
          f"{lb / l / 1e6:.1f} | {ml / 1024:.1f} | {(nb / n) / (lb / l):.2f} | {mn / ml:.2f} |")
'
fi

if [ -z "$only" ]; then
# One call across the embedding API (bench/CallBench.cpp) beside Lua 5.4's C API
# (bench/lua_calls.c), in nanoseconds of processor time: host to script, script to host, and
# script to script, the last two net of the loop they are measured in.
cmake -S . -B build-calls -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORV_BUILD_APP=OFF >/dev/null
cmake --build build-calls --target CallBench lua_calls -j "$(nproc)" >/dev/null
build-calls/bench/CallBench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/calls.json"
build-calls/bench/lua_calls >"$out/lua_calls.txt"
python3 -c '
import json, sys
out = sys.argv[1]
median = {b["run_name"]: b["cpu_time"] for b in json.load(open(out + "/calls.json"))["benchmarks"]
          if b.get("aggregate_name") == "median"}
rounds = 1e6  # script-loop rounds per benchmark iteration (CallBench.cpp LOOP_CALLS)
loop = median["AdditionLoop"] / rounds
norv = [median["HostToScript"], median["ScriptToHostLoop"] / rounds - loop,
        median["ScriptToScriptLoop"] / rounds - loop]
lua = [float(line.rsplit(" ", 1)[1]) for line in open(out + "/lua_calls.txt")]
print()
print("| one call, ns | Norv | Lua 5.4 |")
print("|---|---|---|")
for name, n, l in zip(["host to script", "script to host", "script to script"], norv, lua):
    print(f"| {name} | {n:.1f} | {l:.1f} |")
' "$out"
fi

#!/usr/bin/env bash
# Records the execution profile that the release builds of the engine are optimized with
# (NORV_PROFILE_USE): builds an instrumented runner in build-profile and runs it over the
# training programs: the golden test scripts, the benchmark workloads and a long generated
# script to compile. The profile is kept until the engine's sources, the training programs or
# this script change. Prints the profile's directory.
set -euo pipefail
cd "$(dirname "$0")/.."
data="$PWD/build-profile/data"
stamp="$data/.recorded"

if [ -f "$stamp" ] && [ -z "$(find engine include library CMakeLists.txt scripts/profile.sh bench/workloads -newer "$stamp" -print -quit)" ]; then
  echo "$data"
  exit 0
fi

cmake -S . -B build-profile -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORV_BUILD_APP=OFF \
      -DNORV_BUILD_BENCH=OFF -DNORV_PROFILE_GENERATE="$data" >/dev/null
cmake --build build-profile --target norv -j "$(nproc)" >/dev/null
rm -rf "$data" && mkdir -p "$data"
norv="$PWD/build-profile/norv"

# Each script runs as the test suite runs it: in its directory, with its arguments ({script}
# standing for its file name) and itself on standard input. Failures and time-outs are part of
# what the scripts test, so their exit status is ignored.
while IFS= read -r script; do
  name=$(basename "$script")
  args=(--seed 12345 "$name")
  if [ -f "${script%.norv}.args" ]; then
    args=()
    while IFS= read -r arg; do args+=("${arg/#\{script\}/$name}"); done <"${script%.norv}.args"
  fi
  (cd "$(dirname "$script")" && "$norv" "${args[@]}" <"$name" >/dev/null 2>&1) || true
done < <(find tests/scripts -name '*.norv' | sort)
for workload in bench/workloads/*.norv; do
  "$norv" --time-limit 600 "$workload" >/dev/null
done
# Compiling a long script, so that the front end's share of the profile matches its share of
# the work when a script is long rather than when a loop runs for seconds.
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
python3 bench/workloads/generate_compile.py ordinary 50000 "$generated/long.norv" "$generated/long.lua"
for round in 1 2 3 4 5 6 7 8 9 10; do
  "$norv" --check "$generated/long.norv"
done

touch "$stamp"
echo "$data"

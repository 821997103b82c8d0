#!/usr/bin/env bash
# Sets up this machine, builds everything and runs the whole test suite: the release build,
# a host project built against the installed package, the threading test under
# ThreadSanitizer, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh app test

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# A host project against the installed package: cmake --install into a scratch prefix, then
# the embedding example built on its own with find_package(Norv), and run.
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix"
cmake -S examples -B build-consumer -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build build-consumer -j "$jobs"
ctest --test-dir build-consumer --output-on-failure
rm -rf "$prefix"

# The threading rules of the embedding API under ThreadSanitizer: the engine, the threads test
# and the memory audit host alone, which keeps this build short.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORV_TSAN=ON \
      -DNORV_BUILD_APP=OFF -DNORV_BUILD_BENCH=OFF
cmake --build build-tsan --target norv_api_threads_test norv_api_budget_audit -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/norv_api_threads_test
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/norv_api_budget_audit

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORV_SANITIZE=ON \
      -DNORV_BUILD_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE no-sanitize

# A short fuzzing run of the compiler and the interpreter, seeded with the golden scripts; any
# crash, sanitizer report, hang or runaway allocation fails the test run.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORV_FUZZ=ON \
      -DNORV_BUILD_APP=OFF -DNORV_BUILD_BENCH=OFF
cmake --build build-fuzz --target norv_fuzz -j "$jobs"
rm -rf build-fuzz/corpus && mkdir build-fuzz/corpus
for script in tests/scripts/*/*.norv; do
  cp "$script" "build-fuzz/corpus/$(basename "$(dirname "$script")")_$(basename "$script")"
done
build-fuzz/fuzz/norv_fuzz -dict=fuzz/norv.dict -max_len=4096 -timeout=10 -rss_limit_mb=3000 \
  -max_total_time=150 -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus

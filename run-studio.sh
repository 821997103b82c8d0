#!/usr/bin/env bash
# Sets up this machine, builds Norv Studio and launches it; a script path may follow.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh app

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target norv-studio
exec build/studio/norv-studio "$@"

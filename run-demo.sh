#!/usr/bin/env bash
# Sets up this machine, builds the demo application and launches it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh app

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -x build/app/norv-demo ]; then
  exec build/app/norv-demo
fi
echo "The demo application is not built yet; the engine and its tests are in build/."

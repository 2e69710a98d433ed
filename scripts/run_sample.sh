#!/usr/bin/env bash
# Builds the libraries and runs the sample pipeline in the current directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BUILD_TESTS=OFF -DORVA_BUILD_BENCH=OFF
cmake --build "$root/build" --target orva_pipeline -j"$(nproc)"
"$root/build/samples/orva_pipeline" "$@"

#!/usr/bin/env bash
# Builds the libraries and runs the sample pipeline.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BUILD_TESTS=OFF -DORVA_BUILD_BENCH=OFF
cmake --build build --target orva_pipeline -j"$(nproc)"
./build/samples/orva_pipeline "$@"

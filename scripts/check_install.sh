#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and builds and runs the small
# consumer application of samples/consumer against it, once through the CMake
# package and once through pkg-config.
# Usage: scripts/check_install.sh <build-dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tests}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
cmake --install "$build" --prefix "$prefix" > "$root/install.log"
libdir=$(find "$prefix" -name 'liborvanta_sdk.so' -printf '%h\n' | head -n 1)

echo "consumer through find_package(OrvantaSDK):"
cmake -S samples/consumer -B "$root/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$root/cmake.log"
cmake --build "$root/cmake-build" > "$root/cmake-build.log"
LD_LIBRARY_PATH="$libdir" "$root/cmake-build/orvanta_consumer"

echo "consumer through pkg-config:"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c11 -Wall -Wextra -o "$root/consumer-pc" samples/consumer/consumer.c \
   $(pkg-config --cflags --libs orvanta_sdk orvanta_denoise)
LD_LIBRARY_PATH="$libdir" "$root/consumer-pc"
echo "install check passed"

#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need (those
# that are missing), after one apt-get update.
set -euo pipefail
pkgs=(cmake g++ make ninja-build pkg-config libtbb-dev libgtest-dev libgmock-dev libbenchmark-dev
      libturbojpeg0-dev libjpeg62-turbo-dev libjpeg-turbo-progs libopencv-dev ffmpeg clang
      python3-numpy python3-pywt python3-pil)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

#!/usr/bin/env bash
# Cross builds the libraries and unit tests for 64-bit ARM and runs the tests
# under qemu-aarch64 (the arm64 preset). The station program and the
# benchmarks are left out: their libraries are not installed for arm64.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  if ! command -v "$tool" >/dev/null; then
    echo "arm64-tests: $tool missing (scripts/install-packages.sh installs it)" >&2
    exit 1
  fi
done

jobs="${LRIT_JOBS:-$(nproc)}"
cmake --preset arm64 >/dev/null
cmake --build build/arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs" "$@"

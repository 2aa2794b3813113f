#!/bin/sh
# Builds the release preset and runs the station program's demo: a simulated
# pass received into ./demo-out, with its pictures rendered and a report.
set -e
cd "$(dirname "$0")"
scripts/install-packages.sh
# A parallel build unless the caller chose otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
cmake --workflow --preset release
exec build/release/lritrx/lritrx demo "$@"

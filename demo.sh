#!/bin/sh
# Builds the release preset and runs the station program's demo: a simulated
# pass received into ./demo-out, with its pictures rendered and a report.
set -e
cd "$(dirname "$0")"
cmake --workflow --preset release
exec build/release/lritrx/lritrx demo "$@"

#!/usr/bin/env bash
# Installs what is missing, configures, builds everything (tests and benchmarks) and runs every
# test with ctest. BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
build="${BUILD_DIR:-build}"
jobs="$(nproc)"
cmake -S . -B "$build" -G Ninja ${KOVRA_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

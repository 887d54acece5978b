#!/bin/sh
# Builds tests with the address and undefined-behaviour sanitizers in build-sanitize/ and runs
# them: by default the loaders' and the network's tests (labels base and network, where every
# file and packet parser meets damaged input), which CI runs; with --all, the whole suite.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DKOVRANE_SANITIZE=ON -DKOVRANE_BENCH=OFF
if [ "$1" = "--all" ]; then
    cmake --build build-sanitize
    exec ctest --test-dir build-sanitize -j2 --output-on-failure
fi
cmake --build build-sanitize --target base_tests network_tests
exec ctest --test-dir build-sanitize -j2 --output-on-failure -L 'base|network'

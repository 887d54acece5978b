#!/bin/sh
# Builds tests with the address and undefined-behaviour sanitizers in build-sanitize/ and runs
# them: by default, which CI runs, the loaders' and the network's tests (labels base and network,
# where every file and packet parser meets damaged input), the platform layer's, the scripts',
# the sound's and the window's (about 5 minutes on two idle cores with an empty compiler cache);
# with --all, the whole suite.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DKOVRANE_SANITIZE=ON -DKOVRANE_BENCH=OFF
if [ "$1" = "--all" ]; then
    cmake --build build-sanitize
    exec ctest --test-dir build-sanitize -j2 --output-on-failure
fi
cmake --build build-sanitize --target base_tests network_tests platform_tests script_tests sound_tests window_tests
exec ctest --test-dir build-sanitize -j2 --output-on-failure -L 'base|network|platform|script|sound|window'

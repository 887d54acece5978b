#!/bin/bash
# Builds tests with the address and undefined-behaviour sanitizers in build-sanitize/ and runs
# them: by default, which CI runs, the loaders' and the network's tests (labels base and network,
# where every file and packet parser meets damaged input), the platform layer's, the scripts',
# the sound's and the window's (about 5 minutes on two idle cores with an empty compiler cache);
# with --all, the whole suite.
#
# The leak checker stops the program's threads from a helper ("tracer") at exit, and that helper
# now and then crashes by itself ("LeakSanitizer has encountered a fatal error") after a test has
# passed. When every failed test ended that way, those tests run once more; any other failure
# stands.
set -eo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DKOVRANE_SANITIZE=ON -DKOVRANE_BENCH=OFF
if [ "$1" = "--all" ]; then
    cmake --build build-sanitize
    labels=()
else
    cmake --build build-sanitize --target base_tests network_tests platform_tests script_tests sound_tests window_tests
    labels=(-L 'base|network|platform|script|sound|window')
fi

out=build-sanitize/sanitized-tests.out
if ctest --test-dir build-sanitize -j2 --output-on-failure "${labels[@]}" 2>&1 | tee "$out"; then
    exit 0
fi
failed=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$out")
tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' "$out" || true)
if [ -z "$failed" ] || [ "$failed" = 0 ] || [ "$failed" != "$tracer" ]; then
    exit 1
fi
echo "The leak checker's tracer crashed after $failed passing test(s): running them once more."
exec ctest --test-dir build-sanitize --output-on-failure --rerun-failed

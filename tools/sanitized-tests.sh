#!/bin/bash
# Builds tests with the address and undefined-behaviour sanitizers in build-sanitize/ and runs
# them: by default, which CI runs, the loaders' and the network's tests (labels base and network,
# where every file and packet parser meets damaged input), the platform layer's, the scripts',
# the sound's (but the sound generator's, which runs Python) and the window's, and the racing
# game's car and car-page tests (label racecars, a program of their own: every material and level
# part a car takes must go back; the laps on every campaign track are left out) and its LAN tests
# (label lan, likewise: what peers send meets the game's lobby and race) (about 16 minutes on two
# cores of a busy machine with an empty compiler cache, 9 of them the build);
# with --all, the whole suite (the racing car and LAN tests once, in the game's program).
#
# The leak checker stops the program's threads from a helper ("tracer") at exit, and that helper
# now and then crashes by itself ("LeakSanitizer has encountered a fatal error") after a test has
# passed. When every failed test ended that way, those tests run once more. When they end that
# way again (on some machines the tracer crashes on the same test every time), they run a last
# time with the leak check off and the address and behaviour checks on. Any other failure stands.
set -eo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DKOVRANE_SANITIZE=ON -DKOVRANE_BENCH=OFF
if [ "$1" = "--all" ]; then
    cmake --build build-sanitize
    labels=(-LE 'racecars|lan')
else
    cmake --build build-sanitize --target base_tests network_tests platform_tests script_tests sound_tests window_tests \
        racecars_tests lan_tests
    # The laps on every campaign track check the tracks, not what a car gives back, and take a
    # minute each under the sanitizers; the sound generator's tests run Python, which the
    # sanitizers do not look into, for minutes: the whole-suite run has them.
    labels=(-L 'base|network|platform|script|sound|window|racecars|lan' -E '^racecars\.Campaign/|^sound\.SoundGenerator\.')
fi

out=build-sanitize/sanitized-tests.out
# Whether every failure of the last run (in $out) was the tracer's crash.
only_tracer_crashes() {
    local failed tracer
    failed=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of .*/\1/p' "$out")
    tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' "$out" || true)
    [ -n "$failed" ] && [ "$failed" != 0 ] && [ "$failed" = "$tracer" ]
}

if ctest --test-dir build-sanitize -j"$(nproc)" --output-on-failure "${labels[@]}" 2>&1 | tee "$out"; then
    exit 0
fi
only_tracer_crashes || exit 1
echo "The leak checker's tracer crashed after passing tests: running them once more."
if ctest --test-dir build-sanitize -j"$(nproc)" --output-on-failure --rerun-failed 2>&1 | tee "$out"; then
    exit 0
fi
only_tracer_crashes || exit 1
echo "The tracer crashed again: those tests run once more with the leak check off."
exec python3 tools/run-without-leak-check.py build-sanitize

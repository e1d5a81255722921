#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: every ctest test
# of the normal build, then the parts without the web engine under AddressSanitizer
# and UndefinedBehaviorSanitizer, then each fuzz target for half a minute (long runs by
# hand: fuzz/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
start=$SECONDS
scripts/build.sh
echo "test: build took $((SECONDS - start)) s"

# Most of the suite's time goes to waiting on servers, windows and timers. The
# sanitizer and fuzz builds take the cores it leaves idle meanwhile, beside it at the
# lowest priority, so that a test never waits for a compiler; their own scripts then
# find them built.
mkdir -p build
side_log=build/side-builds.log
(
    nice -n 19 scripts/configure.sh build-sanitize sanitize &&
        nice -n 19 cmake --build --preset sanitize -j"$(nproc)" &&
        nice -n 19 scripts/configure.sh build-fuzz fuzz &&
        nice -n 19 cmake --build --preset fuzz -j"$(nproc)"
) >"$side_log" 2>&1 &
side=$!

start=$SECONDS
status=0
(cd build && ctest -j2 --output-on-failure --timeout 600) || status=$?
echo "test: ctest took $((SECONDS - start)) s"
start=$SECONDS
side_status=0
wait "$side" || side_status=$?
echo "test: the sanitizer and fuzz builds beside it ended $((SECONDS - start)) s after it"
if [ "$side_status" -ne 0 ]; then
    tail -n 60 "$side_log" >&2
    echo "test: the sanitizer or fuzz build failed (whole log: $side_log)" >&2
    exit "$side_status"
fi
[ "$status" -eq 0 ] || exit "$status"
scripts/sanitize.sh
scripts/fuzz.sh 30

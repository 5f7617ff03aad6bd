#!/usr/bin/env bash
# Builds everything and runs every test: the end-to-end tests, the generator's and the long runs on the
# release build, then the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer. Both builds treat a warning
# in our own code as an error (ZORUN_WERROR in their presets).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Formatting is judged on the lines changed since this branch left main, so untouched files never fail.
./scripts/check-format.sh
# Folders include one another one way only: platform, shell, sound, graphics, the game, the program.
./scripts/check-includes.sh
# No function of the game takes more than eight parameters: what belongs together travels as one value.
./scripts/wide-calls.py
jobs="$(nproc)"
# Seconds since the start, per phase: where the time goes.
start=$(date +%s)
phase() { echo "== ./test.sh $1 at $(($(date +%s) - start)) s"; }

# Each unit test runs once, in the build where it finds faults. The release build makes the game, the
# generator and its data, the generator's tests (test_tools, which the sanitizer build leaves out), and
# test_soak for the 30,000-frame runs and the kept replays (play is the same from the same input, which
# the sanitizers do not change); then every end-to-end run plays the release game.
cmake --preset release -DZORUN_TEST_FOLDERS="tools;soak" > /dev/null
cmake --build --preset release -j "$jobs"
phase "release build"
# The review sheets (label sheet) are pictures for people, made on request (ctest -L sheet).
ctest --preset release -LE 'e2e|sheet' -j "$jobs"
phase "release unit tests"
# The sanitizer build copies the release build's data instead of building and running the generator,
# and leaves the long runs to the release build: the whole-program scenarios (test_scenario) and the
# sanitized game below play the program under the sanitizers.
cmake --preset asan -DZORUN_DATA_FROM="$PWD/build/release/game" -DZORUN_TEST_FOLDERS="all;-soak" > /dev/null
# It builds while the end-to-end runs play, on the processor time they leave (SCHED_IDLE, lowest
# priority): a game is never starved by it, and a lane that has finished early lends its core.
asan_log=build/asan/build.log
chrt --idle 0 nice -n 19 cmake --build --preset asan -j "$jobs" > "$asan_log" 2>&1 &
asan_build=$!
# The end-to-end runs play the real game through its window, two at a time in two lanes of about
# equal length: a game starved of the processor loses keys.
e2e_status=0
ctest --preset release -L e2e -j 2 || e2e_status=$?
phase "end-to-end runs"
asan_status=0
wait "$asan_build" || asan_status=$?
cat "$asan_log"
phase "sanitizer build"
[ "$e2e_status" -eq 0 ] && [ "$asan_status" -eq 0 ] || exit 1
# The fuzz corpora are replayed here only, where a fault in a loader shows. Two allocator settings that
# find every fault they found before, at a little more memory: shadow memory is cleared by writing it, not
# by handing its pages back to the system (each hand-back interrupts every core the process's threads ran
# on, and the OpenGL tests run many), and freed memory stays with the process for its next allocations.
asan_speed="clear_shadow_mmap_threshold=1073741824:allocator_release_to_os_interval_ms=-1"
ASAN_OPTIONS="detect_leaks=1:$asan_speed" UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -L unit -j "$jobs"
phase "sanitizer unit tests"
# One game played through the real window under the sanitizers (label "sanitized", e2e_game): the code
# the unit tests never reach (the OpenGL device, the window and its events) checked for memory faults
# and leaks too; and the sound tests' runs on SDL's disk audio driver.
UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -L sanitized
phase "sanitized runs"

# The file loaders under libFuzzer, when asked for (ZORUN_FUZZ_SECONDS=N runs each for N seconds):
# a third full build is too long for every run of the continuous integration.
fuzz_seconds="${ZORUN_FUZZ_SECONDS:-0}"
if [ "$fuzz_seconds" -gt 0 ]; then ./tests/fuzz/run.sh "$fuzz_seconds"; fi

#!/usr/bin/env bash
# Builds everything and runs every test: unit and end-to-end tests on the release build, then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer. Both builds treat a warning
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

cmake --preset release > /dev/null
cmake --build --preset release -j "$jobs"
# The review sheets (label sheet) are pictures for people, made on request (ctest -L sheet).
ctest --preset release -LE 'e2e|sheet' -j "$jobs"
# The end-to-end runs play the real game through its window, two at a time in two lanes of about
# equal length, on cores the unit tests have left: a game starved of the processor loses keys.
ctest --preset release -L e2e -j 2

cmake --preset asan > /dev/null
cmake --build --preset asan -j "$jobs"
# The long-run tests (tests/soak) play 3,000 frames per scenario under the sanitizers (the release run
# plays 30,000 and replays the kept recordings, whose states the sanitizers do not change); the fuzz
# corpora are replayed here only, where a fault in a loader shows.
ZORUN_SOAK_FRAMES=3000 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -L unit -j "$jobs"
# One game played through the real window under the sanitizers (label "sanitized", e2e_game): the code
# the unit tests never reach (the OpenGL device, the window and its events) checked for memory faults
# and leaks too.
UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -L sanitized

# The file loaders under libFuzzer, when asked for (ZORUN_FUZZ_SECONDS=N runs each for N seconds):
# a third full build is too long for every run of the continuous integration.
fuzz_seconds="${ZORUN_FUZZ_SECONDS:-0}"
if [ "$fuzz_seconds" -gt 0 ]; then ./tests/fuzz/run.sh "$fuzz_seconds"; fi

#!/usr/bin/env bash
# Builds everything and runs every test: unit and end-to-end tests on the release build, then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset release > /dev/null
cmake --build --preset release -j "$jobs"
# The end-to-end runs run beside the unit tests and spend part of their time waiting for frames and
# keys: one test more than there are cores keeps the cores busy.
ctest --preset release -j "$((jobs + 1))"

cmake --preset asan > /dev/null
cmake --build --preset asan -j "$jobs"
# The long-run tests (tests/soak) play and replay 3,000 frames per scenario under the sanitizers (the
# release run plays 30,000 and replays the kept 10,000). Beside the unit tests, one game is played
# through the real window (label "sanitized", e2e_game): the code the unit tests never reach (the
# OpenGL device, the window and its events) checked for memory faults and leaks too.
ZORUN_SOAK_FRAMES=3000 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -L 'unit|sanitized' -j "$jobs"

# The file loaders under libFuzzer, when asked for (ZORUN_FUZZ_SECONDS=N runs each for N seconds):
# a third full build is too long for every run of the continuous integration.
fuzz_seconds="${ZORUN_FUZZ_SECONDS:-0}"
if [ "$fuzz_seconds" -gt 0 ]; then ./tests/fuzz/run.sh "$fuzz_seconds"; fi

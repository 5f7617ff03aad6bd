#!/bin/sh
# Builds the file-loader fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a few
# seconds on its corpus: ./tests/fuzz/run.sh [seconds] [target...]. ZORUN_FUZZ_JOBS=3 runs three at a
# time; each target's log (executions, coverage) is in build/fuzz/Testing/Temporary/LastTest.log.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
[ $# -gt 0 ] && shift
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORUN_SANITIZE=ON \
  -DZORUN_BENCH=OFF -DZORUN_FUZZ=ON -DZORUN_FUZZ_SECONDS="$seconds" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
if [ $# -gt 0 ]; then targets="$*"; else
  targets=$(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' '); fi
# shellcheck disable=SC2086
cmake --build "$build" -j4 --target $targets
pattern=$(echo "$targets" | sed 's/ *$//; s/ \+/|/g')
ctest --test-dir "$build" -L fuzz -R "^($pattern)\$" -j "${ZORUN_FUZZ_JOBS:-1}" --output-on-failure

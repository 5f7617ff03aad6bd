#!/bin/sh
# Builds the file-loader fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a few
# seconds: ./tests/fuzz/run.sh [seconds]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORUN_SANITIZE=ON \
  -DZORUN_BENCH=OFF -DZORUN_FUZZ=ON -DZORUN_FUZZ_SECONDS="$seconds" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j4 --target fuzz_settings fuzz_hiscore fuzz_language
ctest --test-dir "$build" -L fuzz --output-on-failure

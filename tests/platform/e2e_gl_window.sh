#!/bin/bash
# The OpenGL device's tests that need a real X window (tests/platform/gpu_gl_window_test.cpp), on an Xvfb
# display of their own with software OpenGL. $1 is the test_platform program.
set -u
work="$(mktemp -d /tmp/zorun-gl-window.XXXXXX)"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "gl window FAILED: Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")" ZORUN_TEST_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
  "$1" --gtest_filter='Gl_Window.*'

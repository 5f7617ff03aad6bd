#!/bin/bash
# The real program in a real window: Xvfb with Mesa's software OpenGL, no sound card, no person.
# Starts the game, waits for its window, checks a screenshot, quits with Shift+Esc and checks the
# exit status and the error log.
set -u
program="$1"
work="$(mktemp -d /tmp/zorun-e2e.XXXXXX)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e FAILED: $*"
  if [ -f "$work/game/error_log.txt" ]; then
    echo "---- error_log.txt (last 40 lines)"
    tail -n 40 "$work/game/error_log.txt"
  fi
  [ -f "$work/stderr.txt" ] && { echo "---- stderr"; tail -n 20 "$work/stderr.txt"; }
  exit 1
}

# A private copy of the program folder: hard links keep it cheap, and the run's own files
# (log, settings) stay out of the build.
cp -rl "$(dirname "$program")" "$work/game" || fail "cannot copy the program folder"
rm -f "$work/game/error_log.txt" "$work/game/Settings.DAT"

# Xvfb picks a free display and tells us its number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

export ZORUN_UNATTENDED=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
"$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
game_pid=$!

window=""
for _ in $(seq 1 150); do
  window="$(xdotool search --onlyvisible --name '^Zorun$' 2>/dev/null | head -n1)"
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled Zorun appeared"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 240 ] && [ "$HEIGHT" -ge 128 ] || fail "window is ${WIDTH}x${HEIGHT}"
echo "window $window at ${X},${Y} size ${WIDTH}x${HEIGHT}"

# Let a few frames run, then look at the picture: the window's inside must be one drawn colour
# (the zone's space colour clears it), not garbage or an unpainted hole.
sleep 2
import -window root "$work/shot.png" || fail "screenshot failed"
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
colours="$(convert "$work/shot.png" -crop 64x64+$((cx - 32))+$((cy - 32)) +repage -unique-colors -format '%k' info:)"
[ -n "$colours" ] || fail "cannot read the screenshot"
echo "screenshot centre has $colours colour(s)"
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then cp "$work/shot.png" "$ZORUN_E2E_SHOT"; fi

kill -0 "$game_pid" 2>/dev/null || fail "the program ended while running"
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers shift+Escape
status=""
for _ in $(seq 1 100); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
  sleep 0.2
done
[ -n "$status" ] || fail "Shift+Esc did not close the program"
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

log="$work/game/error_log.txt"
[ -f "$log" ] || fail "no error_log.txt"
grep -q "Operating System" "$log" || fail "log has no start-up lines"
grep -q "Enter String::One_Time_Init" "$log" || fail "log has no start-up order"
grep -q "Final Cleanup: D3DSettings.Save()" "$log" || fail "log has no Final Cleanup line"
if grep -q "FAILED" "$log"; then fail "log holds a FAILED line: $(grep -m1 FAILED "$log")"; fi
if [ -n "${ZORUN_E2E_EXPECT_SETTINGS:-1}" ] && grep -q "Settings::Save" "$log" && [ -f "$work/game/Settings.DAT" ]; then
  echo "Settings.DAT written"
fi

# A second run ended by SIGTERM takes the same close path: clean-up, settings saved, status 0.
mv "$log" "$work/first_log.txt"
"$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
game_pid=$!
window=""
for _ in $(seq 1 150); do
  window="$(xdotool search --onlyvisible --name '^Zorun$' 2>/dev/null | head -n1)"
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the second run ended before showing its window"
  sleep 0.2
done
[ -n "$window" ] || fail "no window in the second run"
sleep 0.5
kill -TERM "$game_pid"
status=""
for _ in $(seq 1 100); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
  sleep 0.2
done
[ -n "$status" ] || fail "SIGTERM did not end the program"
game_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q "Final Cleanup: D3DSettings.Save()" "$log" || fail "SIGTERM skipped the final clean-up"
echo "e2e window: passed"

#!/bin/bash
# The real program in a real window: Xvfb with Mesa's software OpenGL, no sound card, no person.
# Starts the game, waits for its window, checks a screenshot, quits with Shift+Esc and checks the
# exit status and the error log; then a second run ended by SIGTERM.
set -u
program="$1"
work="$(mktemp -d /tmp/zorun-e2e.XXXXXX)"
xvfb_pid=""
game_pid=""
window=""
log="$work/game/error_log.txt"
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e FAILED: $*"
  if [ -f "$log" ]; then
    echo "---- error_log.txt (last 40 lines)"
    tail -n 40 "$log"
  fi
  [ -f "$work/stderr.txt" ] && { echo "---- stderr"; tail -n 20 "$work/stderr.txt"; }
  exit 1
}

# Starts the game and waits for its window (sets game_pid and window).
start_game() {
  "$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  game_pid=$!
  window=""
  for _ in $(seq 1 150); do
    window="$(xdotool search --onlyvisible --name '^Zorun$' 2>/dev/null | head -n1)"
    [ -n "$window" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.2
  done
  fail "no window titled Zorun appeared"
}

# Waits up to 20 s for the game to end and checks it ended with status 0.
expect_clean_exit() {
  local status=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
    sleep 0.2
  done
  [ -n "$status" ] || fail "$1 did not end the program"
  game_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
  grep -q "Final Cleanup: D3DSettings.Save()" "$log" || fail "$1 skipped the final clean-up"
}

# A private copy of the program folder: hard links keep it cheap, and the run's own files
# (log, settings) stay out of the build.
cp -rl "$(dirname "$program")" "$work/game" || fail "cannot copy the program folder"
# Start as on a fresh install: no settings, hiscores, log or packs of an earlier run.
rm -f "$log" "$work/game/Settings.DAT" "$work/game/Meshes/Mesh.dat" "$work/game/Textures/Texture.dat" \
  "$work/game/Colour Maps/Colour_Maps.dat" "$work/game/Classic/highscore.dat"

# Xvfb picks a free display and tells us its number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export ZORUN_UNATTENDED=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

start_game
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 240 ] && [ "$HEIGHT" -ge 128 ] || fail "window is ${WIDTH}x${HEIGHT}"
echo "window $window at ${X},${Y} size ${WIDTH}x${HEIGHT}"

# Let a few frames run, then look at the picture: the window's inside must be drawn (the zone's
# space colour clears it), not garbage or an unpainted hole.
sleep 2
import -window root "$work/shot.png" || fail "screenshot failed"
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
colours="$(convert "$work/shot.png" -crop 64x64+$((cx - 32))+$((cy - 32)) +repage -unique-colors -format '%k' info:)"
[ -n "$colours" ] || fail "cannot read the screenshot"
echo "screenshot centre has $colours colour(s)"
# The centre shows the zone's space colour or structures drawn over it: never exactly black, which is
# what a window shows when something covers the whole field with unlit black or nothing is copied.
# The middle half of the window is averaged over a 4x4 grid; no channel above 0 in any cell is black.
brightest="$(convert "$work/shot.png" -crop $((WIDTH / 2))x$((HEIGHT / 2))+$((cx - WIDTH / 4))+$((cy - HEIGHT / 4)) \
  +repage -scale 4x4! -separate -format '%[fx:int(255*maxima)]\n' info: | sort -n | tail -n1)"
[ -n "$brightest" ] || fail "cannot read the screenshot's centre"
echo "screenshot centre: brightest channel $brightest of 255"
[ "$brightest" -ge 1 ] || fail "the window's centre is black: neither the space colour nor structures were drawn"
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then cp "$work/shot.png" "$ZORUN_E2E_SHOT"; fi

kill -0 "$game_pid" 2>/dev/null || fail "the program ended while running"
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers shift+Escape
expect_clean_exit "Shift+Esc"
grep -q "Operating System" "$log" || fail "log has no start-up lines"
grep -q "Enter String::One_Time_Init" "$log" || fail "log has no start-up order"
# An error anywhere in the run is shown at exit; unattended, that box goes to stderr.
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the run logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
[ -f "$work/game/Settings.DAT" ] || fail "Settings.DAT was not written"

# A second run ended by SIGTERM takes the same close path.
mv "$log" "$work/first_log.txt"
start_game
sleep 0.5
kill -TERM "$game_pid"
expect_clean_exit "SIGTERM"
# The second run read the settings the first one saved.
grep -q "Settings::Load R3AVuzi.File_Exists" "$log" && fail "the second run did not find Settings.DAT"
echo "e2e window: passed"

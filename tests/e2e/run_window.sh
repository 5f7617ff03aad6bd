#!/bin/bash
# The real program in a real window: Xvfb with Mesa's software OpenGL, no sound card, no person.
# Starts the game, waits for its window, checks a screenshot, quits with Shift+Esc and checks the
# exit status and the error log; then a second run ended by SIGTERM.
E2E_NAME="e2e window"
# This run is the first start of a fresh install: it builds its packs.
E2E_FRESH_START=1
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

start_game
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 240 ] && [ "$HEIGHT" -ge 128 ] || fail "window is ${WIDTH}x${HEIGHT}"
echo "window $window at ${X},${Y} size ${WIDTH}x${HEIGHT}"

# Once the index menu runs, look at the picture: the window's inside must be drawn (the zone's
# space colour clears it), not garbage or an unpainted hole.
wait_for_menu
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
wait_for_log "Enter Index::Main" 60
kill -TERM "$game_pid"
expect_clean_exit "SIGTERM"
# The second run read the settings the first one saved.
grep -q "Settings::Load R3AVuzi.File_Exists" "$log" && fail "the second run did not find Settings.DAT"
# Without a window system to show it on, the program says so and ends, rather than running unseen.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout $((30 * patience)) "$work/game/zorun" > /dev/null 2> "$work/stderr.txt" ||
  status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "without a display the program ended with status $status"
grep -q "no window system to show the game on" "$work/stderr.txt" || fail "without a display the program did not say why"
echo "e2e window: passed"

#!/bin/bash
# A game played in the real program: the title opens the index menu, Return starts a new game behind the
# shutters, and the ship is flown with the keyboard and the mouse, fires and bombs; then the program is
# closed with Shift+Esc. Checks the log for each step and that nothing failed on the way.
E2E_NAME="e2e game"
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.2; }

start_game
wait_for_menu
press_until "NEW GAME level" Return
wait_for_game_start
import -window root "$work/game_shot.png" || fail "screenshot failed"
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then cp "$work/game_shot.png" "$ZORUN_E2E_SHOT"; fi

# The player's controls: sideways, speed, fire and a bomb, then the mouse (on by default).
hold Left 1
hold Right 1
hold Up 0.5
hold c 1
press x
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
for step in $(seq 1 10); do xdotool mousemove_relative -- -20 0; sleep 0.05; done
for step in $(seq 1 10); do xdotool mousemove_relative -- 20 0; sleep 0.05; done
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "the program ended while the ship was flown"

quit
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the run logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
echo "e2e game: passed"

#!/bin/bash
# A boss fight in the real program: the developer keys (switched on by their marker file) jump a real game
# to level 24 and let half-minutes of level time pass until the level's time allowance is spent; the zone
# boss then arrives, which the log reports. A first short game takes the training level out of the way.
E2E_NAME="e2e boss"
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

wait_long() { # a log line within $2 seconds
  for _ in $(seq 1 $(($2 * 10))); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "the log never showed: $1"
}
quit() {
  xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
  expect_clean_exit "Shift+Esc"
}

touch "$work/game/Settings.BAK.dat"
# The first game of a fresh install is the training level; starting it once is enough to leave it behind.
start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
sleep 1
press Return
wait_for_log "NEW GAME level"
sleep 1
quit

mv "$log" "$work/first_log.txt"
start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
sleep 1
press Return
wait_for_log "NEW GAME level 13"
sleep 2
# Level by level on to level 24, whose bosses come once 150 s of it are played; each jump is logged.
for _ in $(seq 1 20); do
  grep -q "Jump_Level - to level 24\b" "$log" && break
  jumps=$(grep -c "Jump_Level - to level" "$log")
  xdotool keydown KP_Add; sleep 0.15; xdotool keyup KP_Add
  for _ in $(seq 1 50); do [ "$(grep -c "Jump_Level - to level" "$log")" -gt "$jumps" ] && break; sleep 0.1; done
  sleep 0.3
done
grep -q "Jump_Level - to level 24\b" "$log" || fail "level 24 was not reached"
sleep 3
xdotool keydown Control_L; press c; xdotool keyup Control_L
for _ in $(seq 1 6); do xdotool keydown Control_L; press t; xdotool keyup Control_L; done
wait_long "level time now 1[5-9][0-9]" 10
wait_long "Aliens::Spawn_Boss - a boss arrives" 120
sleep 4
import -window root "$work/boss_shot.png" || fail "screenshot failed"
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then cp "$work/boss_shot.png" "$ZORUN_E2E_SHOT"; fi
grep -m1 "a boss arrives" "$log"
quit
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the run logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
echo "e2e boss: passed"

#!/bin/bash
# A boss fight in the real program: the developer keys (switched on by their marker file) jump a real game
# to level 24 and let half-minutes of level time pass until the level's time allowance is spent; the zone
# boss then arrives, which the log reports. A first short game takes the training level out of the way.
E2E_NAME="e2e boss"
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

start_real_game
# Level by level on to level 24, whose bosses come once 150 s of it are played; each jump is logged.
jump_to_level 24 20
press_until "ships kept whole" Control_L+c
for _ in $(seq 1 6); do press_until "level time now" Control_L+t; done
wait_for_log "level time now 1[5-9][0-9]" 10
wait_for_log "Aliens::Spawn_Boss - a boss arrives" 120
# The picture is for a person to look at, a few seconds on when the boss has come into view.
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then
  sleep 4
  import -window root "$ZORUN_E2E_SHOT" || fail "screenshot failed"
fi
log_last "a boss arrives" && echo "$matched"
quit
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the run logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
echo "e2e boss: passed"

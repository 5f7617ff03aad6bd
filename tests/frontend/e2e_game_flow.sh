#!/bin/bash
# A player's first minutes in the real program: Enter on a screen's "RETURN TO INDEX" brings the index
# back (and does not reopen the screen); a training game aborted from the option pages ends through the
# game-over countdown and attract play comes back; a new game starts from there and is aborted in turn.
# With E2E_SHOTS set, screenshots of each step land in that folder.
E2E_NAME="e2e game flow"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_frontend_lib.sh
. "$(dirname "$0")/e2e_frontend_lib.sh"

start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
sleep 0.5

# The hiscore table from the index, and back with Enter.
press Down
press Down
press Return
wait_for_log "SCREEN hiscore table"
sleep 1
shot table
indexes=$(count "SCREEN index")
press Return
wait_for_count "SCREEN index" "$indexes"
sleep 1.5
[ "$(count "SCREEN hiscore table")" -eq 1 ] || fail "Enter on RETURN TO INDEX showed the table again"
shot index_again

# The first game is training; abort it.
press Up
press Up
press Return
wait_for_log "NEW GAME level 7"
sleep 2
shot training
tables=$(count "SCREEN hiscore table")
abort_game
sleep 1.5
shot game_over
# The game-over countdown ends in attract play, which shows the table (no score, so no name entry).
wait_for_count "SCREEN hiscore table" "$tables"
sleep 1
shot attract
grep -q "Options::Abort.*FAILED\|Player::.*FAILED" "$log" && fail "the abort logged a failure"

# A new game from attract play: Enter opens the index, Enter starts the game.
indexes=$(count "SCREEN index")
press Return
wait_for_count "SCREEN index" "$indexes"
sleep 0.5
press Return
wait_for_log "NEW GAME level 13"
sleep 2
shot game
# Fire and bomb for a while, then end this game too.
xdotool keydown c
for i in 1 2 3 4 5 6; do
  press x
  sleep 0.3
  shot "bomb_$i"
  xdotool keydown Left; sleep 0.3; xdotool keyup Left
  xdotool keydown Right; sleep 0.3; xdotool keyup Right
done
xdotool keyup c
abort_game
sleep 2
shot after

xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
expect_clean_exit "Shift+Esc"
echo "e2e game flow passed"

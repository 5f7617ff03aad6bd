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
wait_for_menu

# The hiscore table from the index, and back with Enter.
move_to_line INDEX 3 Down
press_until "SCREEN hiscore table" Return
shot table
log_count "SCREEN index"
indexes=$counted
press_until "SCREEN index" Return
# A second table would follow the index at once; the index's own line moved proves it took keys.
move_to_line INDEX 1 Up
log_count "SCREEN hiscore table"
[ "$counted" -eq 1 ] || fail "Enter on RETURN TO INDEX showed the table again"
shot index_again

# The first game is training; abort it.
press_until "NEW GAME level 7" Return
shot training
log_count "SCREEN hiscore table"
tables=$counted
abort_game
shot game_over
# The game-over countdown ends in attract play, which shows the table (no score, so no name entry).
wait_for_count "SCREEN hiscore table" "$tables" 40
shot attract
grep -q "Options::Abort.*FAILED\|Player::.*FAILED" "$log" && fail "the abort logged a failure"

# A new game from attract play: Enter opens the index, Enter starts the game.
press_until "SCREEN index" Return
move_to_line INDEX 1 Up trust
press_until "NEW GAME level 13" Return
shot game
# Fire and bomb for a while, then end this game too.
xdotool keydown c
for i in 1 2 3 4 5 6; do
  press x
  shot "bomb_$i"
  xdotool keydown Left; sleep 0.3; xdotool keyup Left
  xdotool keydown Right; sleep 0.3; xdotool keyup Right
done
xdotool keyup c
abort_game
shot after

quit
echo "e2e game flow passed"

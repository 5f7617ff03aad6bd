#!/bin/bash
# Quitting (Shift+Esc) half way through a hiscore name keeps the new score with the letters typed so far:
# the next start shows it in the table. The entry is reached as in e2e_hiscore_entry.sh.
E2E_NAME="e2e hiscore quit"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_frontend_lib.sh
. "$(dirname "$0")/e2e_frontend_lib.sh"

touch "$work/game/Settings.BAK.dat"
start_game
wait_for_menu
abort_training
grep -q "Hiscore - a training game is not entered" "$log" || fail "the aborted training game was checked for the table"
reach_name_entry
score=$(sed -n 's/.*Hiscore - score \([0-9]*\) enters the table.*/\1/p' "$log" | tail -n1)
[ -n "$score" ] || fail "the log did not say which score was being entered"
press_until "HISCORE name typed Q" q
press_until "HISCORE name typed QZ" z
shot name_half_typed
quit "Shift+Esc during the name entry"

mv "$log" "$work/first_log.txt"
start_game
wait_for_menu
press_until "SCREEN hiscore table 0 - " F7
shot table_after_restart
grep "SCREEN hiscore table 0 - " "$log" | tail -n1 | grep -q "[-,] QZ $score\b" ||
  fail "the score $score typed as QZ is not in the table: $(grep 'SCREEN hiscore table 0' "$log" | tail -n1)"
quit
echo "e2e hiscore quit passed"

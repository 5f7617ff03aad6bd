#!/bin/bash
# A hiscore name typed after a game survives Esc and F4: the keys belong to the name entry, so neither
# opens the option pages. The developer keys (their marker file beside the program) let Ctrl+E destroy
# the aliens in view, so the game surely scores enough for the table; the game is then aborted.
E2E_NAME="e2e hiscore entry"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_frontend_lib.sh
. "$(dirname "$0")/e2e_frontend_lib.sh"

touch "$work/game/Settings.BAK.dat"
start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
sleep 0.5
# The first game is training: abort it, then a real game from attract play.
press Return
wait_for_log "NEW GAME level 7"
sleep 2
abort_game
wait_for_log "SCREEN hiscore table"
sleep 1
press Return
wait_for_count "SCREEN index" 1
sleep 0.5
reach_name_entry
sleep 0.5
press a
press Escape
press F4
press b
shot name_entry
press Return
wait_for_log "Hiscore - new entry"
grep -q "Hiscore - new entry AB " "$log" || fail "the name typed around Esc and F4 was not AB: $(grep 'Hiscore - new entry' "$log")"
sed -n '/Enter Hiscore::Read_Name/,$p' "$log" | grep -q "SCREEN options page 0" &&
  fail "Esc or F4 during the name entry opened the option pages"
xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
expect_clean_exit "Shift+Esc"
echo "e2e hiscore entry passed"

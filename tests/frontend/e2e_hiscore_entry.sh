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
wait_for_menu
# The first game is training: abort it, then a real game from attract play.
abort_training
reach_name_entry
press_until "HISCORE name typed" a
press Escape
press F4
press_until "HISCORE name typed" b
shot name_entry
press_until "Hiscore - new entry" Return
grep -q "Hiscore - new entry AB " "$log" || fail "the name typed around Esc and F4 was not AB: $(grep 'Hiscore - new entry' "$log")"
sed -n '/Enter Hiscore::Read_Name/,$p' "$log" | grep -q "SCREEN options page 0" &&
  fail "Esc or F4 during the name entry opened the option pages"
quit
echo "e2e hiscore entry passed"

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
press_until "NEW GAME level 7" Return
abort_game
wait_for_log "SCREEN hiscore table" 40
press_until "SCREEN index" Return
# A busy machine may run the game so slowly that no alien comes into view in time, and a game with no
# score ends on the table without a name to type: such a game is played again, up to three times.
entered=""
for game in 1 2 3; do
  tables=$(count "SCREEN hiscore table")
  move_to_line INDEX 1 Up trust
  press_until "NEW GAME level 13" Return
  xdotool keydown c
  # Level 13 opens on a calm stretch: the first aliens to kill for a score come some seconds in.
  for _ in $(seq 1 $((16 + 8 * game))); do
    xdotool keydown Control_L keydown e; sleep 0.3; xdotool keyup e keyup Control_L
    sleep 0.7
  done
  xdotool keyup c
  abort_game
  for _ in $(seq 1 $((400 * patience))); do
    grep -q "Enter Hiscore::Read_Name" "$log" && { entered=1; break; }
    [ "$(count "SCREEN hiscore table")" -gt "$tables" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the abort"
    sleep 0.1
  done
  [ -n "$entered" ] && break
  echo "game $game scored too little for the table; playing again"
  press_until "SCREEN index" Return
done
[ -n "$entered" ] || fail "three games never scored enough for the hiscore table"
press_until "HISCORE name typed" a
press Escape
press F4
press_until "HISCORE name typed" b
shot name_entry
press_until "Hiscore - new entry" Return
grep -q "Hiscore - new entry AB " "$log" || fail "the name typed around Esc and F4 was not AB: $(grep 'Hiscore - new entry' "$log")"
sed -n '/Enter Hiscore::Read_Name/,$p' "$log" | grep -q "SCREEN options page 0" &&
  fail "Esc or F4 during the name entry opened the option pages"
xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
expect_clean_exit "Shift+Esc"
echo "e2e hiscore entry passed"

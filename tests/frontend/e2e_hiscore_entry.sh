#!/bin/bash
# A hiscore name typed after a game survives Esc and F4: the keys belong to the name entry, so neither
# opens the option pages. The developer keys (their marker file beside the program) let Ctrl+E destroy
# the aliens in view, so the game surely scores enough for the table; the game is then aborted.
E2E_NAME="e2e hiscore entry"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
shot() { if [ -n "${E2E_SHOTS:-}" ]; then import -window root "$E2E_SHOTS/$1.png"; fi; }
count() { grep -c "$1" "$log" 2>/dev/null; }
# Waits up to 20 s until the log holds more than n lines matching a pattern.
wait_for_count() {
  for _ in $(seq 1 200); do
    [ "$(count "$1")" -gt "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "the log never showed a further: $1"
}
# From the running game: Escape, then the abort line, yes. The main page remembers its cursor between
# openings, so the abort line is found by the page each line leads to.
abort_game() {
  local mains aborts closes tries
  aborts=$(count "SCREEN options page 9")
  mains=$(count "SCREEN options page 0")
  press Escape
  wait_for_count "SCREEN options page 0" "$mains"
  sleep 0.3
  press Up
  for tries in 1 2 3 4 5 6 7 8; do
    mains=$(count "SCREEN options page 0")
    closes=$(count "SCREEN options closed")
    press Return
    sleep 1
    [ "$(count "SCREEN options page 9")" -gt "$aborts" ] && break
    if [ "$(count "SCREEN options closed")" -gt "$closes" ]; then
      press Escape # the close line: open the pages again
    else
      press Escape # another page: back to the main page
    fi
    wait_for_count "SCREEN options page 0" "$mains"
    sleep 0.3
    press Down
  done
  [ "$(count "SCREEN options page 9")" -gt "$aborts" ] || fail "the abort page was not found"
  sleep 0.3
  press Up
  press Return
}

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
press Return
wait_for_log "NEW GAME level 13"
sleep 2
xdotool keydown c
# Level 13 opens on a calm stretch: the first aliens to kill for a score come some seconds in.
for _ in $(seq 1 24); do
  xdotool keydown Control_L keydown e; sleep 0.3; xdotool keyup e keyup Control_L
  sleep 0.7
done
xdotool keyup c
abort_game
wait_for_log "Enter Hiscore::Read_Name"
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

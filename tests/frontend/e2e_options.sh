#!/bin/bash
# The option pages in the real program: Escape opens them over the index menu, the fire key is rebound
# to V (F1 pressed meanwhile is swallowed), the music volume is held down, and closing the pages brings
# the index menu back; Shift+Esc then ends the program cleanly.
E2E_NAME="e2e options"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
shot() { [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/$1.png"; sleep 0.1; }

start_game
wait_for_menu
press_until "SCREEN options page 0" Escape
shot main
# The main page opens on its close line: down wraps to the controls line.
move_to_line "OPTIONS Main" 3 Down
press_until "SCREEN options page 2" Return
move_to_line "OPTIONS Input" 50 Down
press_until "SCREEN options page 5" Return
move_to_line "OPTIONS Keyboard" 12 Down
# Enter starts the capture; V and F1 go in while it listens, and Enter ends it with the binding. A V lost
# to a slow frame leaves the old binding: the capture is then made again.
for _ in 1 2 3; do
  press_until "OPTIONS capture started" Return
  press v
  press F1
  shot capture
  press_until "OPTIONS key binding 0 = " Return
  grep "OPTIONS key binding 0 = " "$log" | tail -n1 | grep -q "= 47\b" && break
  echo "the capture did not take V: $(grep 'key binding' "$log" | tail -n1 | tr -d '\r'); capturing again"
done
grep "OPTIONS key binding 0 = " "$log" | tail -n1 | grep -q "= 47\b" ||
  fail "the fire key was not rebound to V: $(grep 'key binding' "$log")"
shot keyboard
press_until "SCREEN options page 2" Escape
press_until "SCREEN options page 0" Escape
# To the sound page; hold the music volume down for a second.
move_to_line "OPTIONS Main" 5 Down
press_until "SCREEN options page 8" Return
move_to_line "OPTIONS Sound" 55 Down
xdotool keydown Left; sleep 1.0; xdotool keyup Left; sleep 0.3
shot sound
press_until "SCREEN options page 0" Escape
move_to_line "OPTIONS Main" 7 Down
press_until "SCREEN options closed" Return
wait_for_count "SCREEN index" 1
quit
if grep -q "Options::.*FAILED\|Controls::.*FAILED\|Text::.*FAILED" "$log"; then
  fail "the options logged a failure"
fi
echo "e2e options passed"

#!/bin/bash
# The option pages in the real program: Escape opens them over the index menu, the fire key is rebound
# to V (F1 pressed meanwhile is swallowed), the music volume is held down, and closing the pages brings
# the index menu back; Shift+Esc then ends the program cleanly.
E2E_NAME="e2e options"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
shot() { [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/$1.png"; sleep 0.1; }

start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
press Escape
wait_for_log "Enter Options::Main"
sleep 0.6
shot main
# The main page opens on its close line: down wraps to the controls line.
press Down
press Return
wait_for_log "Enter Options::Input"
press Down
press Return
wait_for_log "Enter Options::Keyboard"
for _ in 1 2 3 4 5; do press Down; done
press Return
press v
press F1
shot capture
press Return
wait_for_log "OPTIONS key binding 0 = 47"
grep -q "OPTIONS key binding 0 = 47" "$log" || fail "the fire key was not rebound to V"
shot keyboard
press Escape
press Escape
wait_for_log "SCREEN options page 0"
# To the sound page; hold the music volume down for a second.
press Down
press Down
press Return
wait_for_log "Enter Options::Sound"
press Down
xdotool keydown Left; sleep 1.0; xdotool keyup Left; sleep 0.3
shot sound
press Escape
press Down
press Down
press Return
wait_for_log "SCREEN options closed"
[ "$(grep -c 'SCREEN index' "$log")" -ge 2 ] || fail "closing the options did not bring the index menu back"
xdotool key shift+Escape
expect_clean_exit "Shift+Esc"
if grep -q "Options::.*FAILED\|Controls::.*FAILED\|Text::.*FAILED" "$log"; then
  fail "the options logged a failure"
fi
echo "e2e options passed"

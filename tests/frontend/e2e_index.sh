#!/bin/bash
# The index menu in the real program: the title opens it, the arrow keys and Enter walk it to the quit
# page and back, and "yes" there ends the program through its final clean-up.
E2E_NAME="e2e index"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"

start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
# Up from the first item wraps to the last, QUIT; its page starts on "no", which leads back.
press Up
press Return
wait_for_log "Enter Options::Quit"
press Return
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "\"no\" on the quit page ended the program"
press Return
sleep 0.5
press Up
press Return
for _ in $(seq 1 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$game_pid" 2>/dev/null && fail "\"yes\" on the quit page did not end the program"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "quitting from the menu ended with status $status"
grep -q "Final Cleanup: D3DSettings.Save()" "$log" || fail "quitting skipped the final clean-up"
if grep -q "Index::.*FAILED\|Text::.*FAILED\|Texts::.*FAILED\|Options::Quit - .*FAILED" "$log"; then
  fail "the menu logged a failure"
fi
echo "e2e index passed"

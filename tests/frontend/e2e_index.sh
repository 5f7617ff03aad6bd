#!/bin/bash
# The index menu in the real program: the title opens it, the arrow keys and Enter walk it to the quit
# page and back, and "yes" there ends the program through its final clean-up.
E2E_NAME="e2e index"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"

start_game
wait_for_menu
# Up from the first item wraps to the last, QUIT; its page starts on "no", which leads back.
move_to_line INDEX 8 Up
press_until "INDEX quit page" Return
press_until "INDEX main page" Return
kill -0 "$game_pid" 2>/dev/null || fail "\"no\" on the quit page ended the program"
press_until "INDEX quit page" Return
move_to_line INDEX 9 Up
# The program's end is the answer to "yes": a Return lost to a slow frame is pressed again, held longer.
hold=1
for _ in 1 2 3; do
  press Return "$hold"
  for ((n = 0; n < 35 * patience; n++)); do kill -0 "$game_pid" 2>/dev/null || break; nap 0.2; done
  kill -0 "$game_pid" 2>/dev/null || break
  hold=$((hold * 2))
done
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

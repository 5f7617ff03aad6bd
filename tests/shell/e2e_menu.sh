#!/bin/bash
# The window menu in the real program: Xvfb with software OpenGL, the pointer and keys from xdotool.
# Switches to a window, opens Settings on the menu bar, chooses Shadows, and checks that the command
# reached its handler (its message is logged) and that the game then runs on and exits cleanly.
E2E_NAME="e2e menu"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.6; }

start_game
sleep 1.5
xdotool windowfocus "$window" 2>/dev/null
sleep 0.3
# The settings start in full screen, where the window has no menu: the switch key makes it a window.
press grave
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
# The bar shows once the pointer reaches the window's top edge; Settings is its second menu and
# Shadows its third item.
xdotool mousemove $((X + 200)) $((Y + 60)); sleep 0.3
xdotool mousemove $((X + 80)) $((Y + 8)); sleep 0.5
click_at $((X + 80)) $((Y + 8))
click_at $((X + 90)) $((Y + 78))
sleep 0.5
grep -q "Message \"SHADOWS" "$log" || fail "choosing Shadows on the menu did not reach its handler"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the menu command"

xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
expect_clean_exit "Shift+Esc"
echo "e2e menu: passed"

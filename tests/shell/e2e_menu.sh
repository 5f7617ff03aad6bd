#!/bin/bash
# The window menu in the real program: Xvfb with software OpenGL, the pointer and keys from xdotool.
# Switches to a window, opens Settings on the menu bar, chooses Shadows, and checks that the command
# reached its handler (its message is logged) and that the game then runs on and exits cleanly.
E2E_NAME="e2e menu"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_menu_lib.sh
. "$(dirname "$0")/e2e_menu_lib.sh"

start_game
wait_for_menu
leave_full_screen
# Shadows is the third item of Settings.
menu_command "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 2)" 40131
wait_for_log "Message \"SHADOWS"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the menu command"

quit
echo "e2e menu: passed"

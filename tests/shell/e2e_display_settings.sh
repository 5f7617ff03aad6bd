#!/bin/bash
# The display-settings dialog in the real program under Xvfb: opened from the window menu and from the
# video option page, confirmed unchanged, confirmed with other multisampling, and cancelled; then the
# window is resized far beyond what the renderer can draw. The device is rebuilt each time; the game must
# go on drawing and end cleanly with nothing FAILED in its log.
E2E_NAME="e2e display settings"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_menu_lib.sh
. "$(dirname "$0")/e2e_menu_lib.sh"
# The game draws again after the dialog: the program logs the first picture it shows after the dialog
# closed (and after each rebuild of the device), and nothing FAILED meanwhile.
expect_drawing() {
  wait_for_count "DISPLAY drawing" "$pictures"
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended after $1"
  grep -q "FAILED" <(grep -v "File_Exists\|Load() FAILED" "$log") && fail "a FAILED line after $1"
  log_has "SCREEN display settings closed" || fail "the dialog never closed ($1)"
}
# Picks an entry of one of the dialog's lists: a click opens the list, one more takes the entry, and the
# program logs the choice; the clicks are made again when it does not.
choose_in_list() {
  local before
  log_count "DISPLAY dialog $1 "
  before=$counted
  for _ in 1 2 3; do
    click_in_window "$2" "$3"
    click_in_window "$4" "$5"
    poll_count "DISPLAY dialog $1 " "$before" 5 && return 0
  done
  fail "choosing in the $1 list never took"
}
# Configure Display, the File menu's third item; waits until the dialog has placed its buttons.
open_from_menu() {
  menu_dialog "open" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 2)" 40002
}
# F4 opens the option pages; the video page's Configure Display line opens the dialog. Each step waits for
# the page or line the program logs.
open_from_video_page() {
  local buttons
  press_until "SCREEN options page 0" F4
  move_to_line "OPTIONS Main" 4 Down
  press_until "SCREEN options page 4" Return
  move_to_line "OPTIONS Video" 45 Down
  log_count "DIALOG OK at"
  buttons=$counted
  press_until "DISPLAY dialog open" Return
  wait_for_count "DIALOG OK at" "$buttons"
}
# A key in the dialog (it takes the window's key events, so none is lost to a slow frame); expect_drawing
# then waits for the first picture after it.
confirm() {
  log_count "DISPLAY drawing"
  pictures=$counted
  close_dialog "$1" "SCREEN display settings closed with $2"
}

start_game
wait_for_menu
# The settings start in full screen, where the window has no menu: the switch key makes it a window.
leave_full_screen
eval "$(xdotool getwindowgeometry --shell "$window")"
pictures=0

open_from_menu
confirm Return OK
expect_drawing "OK unchanged from the menu"

open_from_video_page
# The dialog sits in the window's middle; the sampling list is its ninth row, and its last entry the most
# samples the renderer offers.
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
choose_in_list Multisample $((cx - 100)) $((cy + 52)) $((cx - 140)) $((cy + 120))
confirm Return OK
expect_drawing "OK with other multisampling from the video page"

open_from_menu
confirm Escape Cancel
expect_drawing "Cancel"
# A window made larger than the renderer can draw is brought back to what it can, and play goes on; the
# frames drawn before the game sees the size must not reach the huge window.
log_count "DISPLAY drawing"
pictures=$counted
xdotool windowsize "$window" 32767 32767
wait_for_log "more than the renderer can draw" 30
# The device is rebuilt at the size the window is brought back to, and its first picture is logged.
wait_for_count "DISPLAY drawing" "$pictures" 30
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after a huge window"
log_last "more than the renderer can draw"
limit_w=$(sed -n 's/.* it is made \([0-9]*\) x \([0-9]*\).*/\1/p' <<< "$matched")
limit_h=$(sed -n 's/.* it is made \([0-9]*\) x \([0-9]*\).*/\2/p' <<< "$matched")
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -le "${limit_w:-0}" ] && [ "$HEIGHT" -le "${limit_h:-0}" ] ||
  fail "the huge window was not brought back to ${limit_w:-?} x ${limit_h:-?} (it is $WIDTH x $HEIGHT)"
xdotool mousemove $((X + 400)) $((Y + 300))
[ -n "${ZORUN_E2E_SHOT:-}" ] && import -window root "$ZORUN_E2E_SHOT"

quit
grep -q "FAILED" <(grep -v "File_Exists\|Load() FAILED" "$log") && fail "a FAILED line in the log"
echo "e2e display settings: passed"

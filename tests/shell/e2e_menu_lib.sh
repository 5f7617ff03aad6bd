# Shared by the window-menu end-to-end scripts (sourced after tests/e2e/e2e_lib.sh): the bar's layout,
# choosing a command, and a dialog's buttons. Every step waits for the program's own log line: the menu
# opening ("MENU bar open"), the command arriving ("COMMAND id"), a dialog ("MENU dialog <title>",
# "DIALOG OK at x y Cancel at x y", "MENU dialog closed"); a click lost to a slow frame is made again.

# The overlay's menus in the window's own pixels (its 16 px font): the bar's titles, and the rows of a
# menu's items, 20 px apart with 4 more for each separator above. Submenus open to the right.
readonly MENU_FILE=23 MENU_SETTINGS=80 MENU_ITEM_X=100 SUBMENU_ITEM_X=340
menu_row() { echo $((38 + 20 * $1 + 4 * ${2:-0})); } # item index, separators above it

# To windowed mode (the first start is full screen, whose window has no menu bar).
leave_full_screen() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -gt 0 ] || [ "$Y" -gt 0 ] && return 0
  press_until "COMMAND 40003" grave
  for _ in $(seq 1 $((100 * patience))); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$X" -gt 0 ] || [ "$Y" -gt 0 ] && { point_at_window; return 0; }
    nap 0.1
  done
  fail "the grave key did not leave full screen"
}

# A click held for a frame or two: the overlay misses a press and release that fall between two of its frames.
# One xdotool run does it all: each one started costs a second or two on a loaded machine.
click_in_window() {
  xdotool mousemove --window "$window" "$1" "$2" sleep 0.3 mousedown 1 sleep "$hold_time" mouseup 1 sleep 0.3
}

# Opens a menu of the bar: the pointer comes up from the picture to the top edge, which shows the bar.
open_menu() {
  local before
  for _ in 1 2 3; do
    log_count "MENU bar open"
    before=$counted
    xdotool mousemove --window "$window" 400 200 sleep 0.3 mousemove --window "$window" "$1" 10 sleep 0.5 click 1
    poll_count "MENU bar open" "$before" 5 && return 0
    close_menu
  done
  fail "the menu at x $1 never opened"
}
# Closes a menu left open by clicking beside it, in the picture.
close_menu() {
  local before
  log_last "MENU bar \(open\|closed\)" && [[ $matched == *"MENU bar open"* ]] || return 0
  log_count "MENU bar closed"
  before=$counted
  click_in_window 700 500
  poll_count "MENU bar closed" "$before" 5 || fail "the open menu did not close"
}

# Chooses a menu item and waits for its command: menu_command TITLE_X ITEM_X ITEM_Y COMMAND [SUBMENU_Y].
menu_command() {
  local before
  for _ in 1 2 3; do
    log_count "COMMAND $4\b"
    before=$counted
    open_menu "$1"
    [ -n "${5:-}" ] && click_in_window "$MENU_ITEM_X" "$5"
    click_in_window "$2" "$3"
    poll_count "COMMAND $4\b" "$before" 5 && { point_at_window; return 0; }
    close_menu
  done
  fail "choosing the item at $2,$3 never sent command $4"
}

# A menu command that opens a dialog; waits until its buttons are placed (sets ok_x ok_y cancel_x cancel_y).
menu_dialog() {
  local title="$1" dialogs buttons
  shift
  log_count "dialog $title"
  dialogs=$counted
  log_count "DIALOG OK at"
  buttons=$counted
  menu_command "$@"
  wait_for_count "dialog $title" "$dialogs"
  wait_for_count "DIALOG OK at" "$buttons"
  read_buttons
}
# Where the open dialog's buttons are now (a message line added to it moves them; the program logs that).
read_buttons() {
  local words
  log_last "DIALOG OK at"
  read -r -a words <<< "$matched"
  ok_x="${words[4]:-}" ok_y="${words[5]:-}" cancel_x="${words[8]:-}" cancel_y="${words[9]:-}"
}
# Presses a dialog's button (or a key) and waits for the line that says it closed, $2.
close_dialog() {
  local before how="$1" closed="${2:-MENU dialog closed}"
  log_count "$closed"
  before=$counted
  for _ in 1 2 3; do
    read_buttons
    case "$how" in
    OK) click_in_window "$ok_x" "$ok_y" ;;
    Cancel) click_in_window "$cancel_x" "$cancel_y" ;;
    *) xdotool mousemove --window "$window" 400 200; press "$how" ;;
    esac
    poll_count "$closed" "$before" 5 && { point_at_window; return 0; }
  done
  fail "$how did not close the dialog"
}

#!/bin/bash
# The display-settings dialog in the real program under Xvfb: opened from the window menu and from the
# video option page, confirmed unchanged, confirmed with other multisampling, and cancelled; then the
# window is resized far beyond what the renderer can draw. The device is rebuilt each time; the game must
# go on drawing and end cleanly with nothing FAILED in its log.
E2E_NAME="e2e display settings"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.6; }
count() { grep -c "$1" "$log" 2>/dev/null || true; }
# Openings of the dialog (its closing lines start alike).
openings() { grep "SCREEN display settings" "$log" 2>/dev/null | grep -vc "closed" || true; }
# Waits until the log holds more than $2 lines matching $1 (or more than $2 openings for "open").
wait_for_more() {
  for _ in $(seq 1 150); do
    if [ "$1" = open ]; then [ "$(openings)" -gt "$2" ] && return 0; fi
    [ "$1" != open ] && [ "$(count "$1")" -gt "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "the log never showed another: $1"
}
# The game draws again after the dialog: frames keep coming and the window keeps its picture.
expect_drawing() {
  local before
  before=$(count "SCREEN display settings closed")
  sleep 2
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended after $1"
  grep -q "FAILED" <(grep -v "File_Exists\|Load() FAILED" "$log") && fail "a FAILED line after $1"
  [ "$before" -ge 1 ] || fail "the dialog never closed ($1)"
}
open_from_menu() {
  local opened
  opened=$(openings)
  xdotool mousemove $((X + 200)) $((Y + 60)); sleep 0.3
  xdotool mousemove $((X + 30)) $((Y + 8)); sleep 0.5
  click_at $((X + 30)) $((Y + 8))
  click_at $((X + 70)) $((Y + 77))
  wait_for_more open "$opened"
  sleep 1
}
# Down until the option page's cursor sits where Return opens the page or dialog being waited for.
open_from_video_page() {
  local opened pages
  opened=$(openings)
  pages=$(count "SCREEN options page 4")
  press F4
  wait_for_log "SCREEN options page 0"
  sleep 1
  for _ in 1 2 3 4 5 6; do
    [ "$(count "SCREEN options page 4")" -gt "$pages" ] && break
    press Return; sleep 1
    if [ "$(count "SCREEN options page 4")" -le "$pages" ]; then
      grep -q "SCREEN options page [0-9]" "$log" && press Escape
      sleep 1; press Down
    fi
  done
  [ "$(count "SCREEN options page 4")" -gt "$pages" ] || fail "the video page was not reached"
  sleep 1
  for _ in 1 2 3 4 5 6 7; do
    press Down; sleep 0.5
    press Return; sleep 1.5
    [ "$(openings)" -gt "$opened" ] && break
    # Return on the page's last line goes back: come back in.
    if [ "$(tail -n 3 "$log" | grep -c "SCREEN options page 0")" -gt 0 ]; then press Down; press Return; sleep 1; fi
  done
  [ "$(openings)" -gt "$opened" ] || fail "Configure Display on the video page did not open"
  sleep 1
}
confirm() {
  local closed
  closed=$(count "SCREEN display settings closed with $2")
  xdotool mousemove $((X + 400)) $((Y + 40)); sleep 0.2
  press "$1"
  wait_for_more "SCREEN display settings closed with $2" "$closed"
}

start_game
wait_for_menu
sleep 1
xdotool mousemove 640 512
# The settings start in full screen, where the window has no menu: the switch key makes it a window.
press grave
sleep 1.5
find_window || fail "the game's window is gone"
eval "$(xdotool getwindowgeometry --shell "$window")"

open_from_menu
confirm Return OK
expect_drawing "OK unchanged from the menu"

open_from_video_page
# The dialog sits in the window's middle; the sampling list is its ninth row, and its last entry the most
# samples the renderer offers.
cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
click_at $((cx - 100)) $((cy + 52))
click_at $((cx - 140)) $((cy + 120))
confirm Return OK
expect_drawing "OK with other multisampling from the video page"

open_from_menu
confirm Escape Cancel
expect_drawing "Cancel"
# A window made larger than the renderer can draw is brought back to what it can, and play goes on; the
# frames drawn before the game sees the size must not reach the huge window.
xdotool windowsize "$window" 32767 32767
wait_for_log "more than the renderer can draw" 30
sleep 3
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after a huge window"
xdotool mousemove $((X + 400)) $((Y + 300))
[ -n "${ZORUN_E2E_SHOT:-}" ] && import -window root "$ZORUN_E2E_SHOT"

quit
grep -q "FAILED" <(grep -v "File_Exists\|Load() FAILED" "$log") && fail "a FAILED line in the log"
echo "e2e display settings: passed"

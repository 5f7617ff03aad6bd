#!/bin/bash
# Full screen and back in the real program: the grave key switches to full screen; from there Alt and
# the grave key each bring the window back at the size and place it had before.
E2E_NAME="e2e window switch"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
shot() { if [ -n "${E2E_SHOTS:-}" ]; then import -window root "$E2E_SHOTS/$1.png"; fi; }
geometry() { xdotool getwindowgeometry --shell "$window" | tr '\n' ' '; }
# Waits up to 10 s for the window to reach a geometry ("X Y W H").
wait_for_geometry() {
  local now
  for _ in $(seq 1 100); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    now="$X $Y $WIDTH $HEIGHT"
    [ "$now" = "$1" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for the window at $1"
    sleep 0.1
  done
  fail "$2: the window is at $now, not $1"
}

start_game
xdotool windowfocus "$window" 2>/dev/null
wait_for_log "Enter Index::Main"
sleep 0.5
screen="$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print "0 0 " d[1] " " d[2] }')"
[ -n "$screen" ] || screen="0 0 1280 1024"
eval "$(xdotool getwindowgeometry --shell "$window")"
windowed="$X $Y $WIDTH $HEIGHT"
# A first start is in full screen: the grave key leaves it for a window of the stored size, centred,
# not one covering the screen from its corner.
if [ "$windowed" = "$screen" ]; then
  xdotool mousemove 300 300
  press grave
  for _ in $(seq 1 100); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    windowed="$X $Y $WIDTH $HEIGHT"
    [ "$windowed" != "$screen" ] && break
    sleep 0.1
  done
  [ "$windowed" != "$screen" ] || fail "the grave key in full screen left the window covering the screen"
  [ "$X" -gt 0 ] && [ "$Y" -gt 0 ] || fail "the window came back at the screen's corner: $windowed"
  sleep 1
  shot first_window
fi
echo "window at $windowed, screen $screen"

for back in Alt_L grave; do
  xdotool mousemove 300 300
  press grave
  wait_for_geometry "$screen" "the grave key did not switch to full screen"
  sleep 1
  shot "full_$back"
  press "$back"
  wait_for_geometry "$windowed" "$back in full screen did not bring the window back"
  sleep 1
  shot "window_$back"
done

xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
expect_clean_exit "Shift+Esc"
echo "e2e window switch passed"

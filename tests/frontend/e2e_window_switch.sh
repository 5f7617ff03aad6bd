#!/bin/bash
# Full screen and back in the real program: the grave key switches to full screen; from there Alt and
# the grave key each bring the window back at the size and place it had before.
E2E_NAME="e2e window switch"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# A picture on request, a second after the switch so that the game has drawn into the new window.
shot() { if [ -n "${E2E_SHOTS:-}" ]; then sleep 1; import -window root "$E2E_SHOTS/$1.png"; fi; }
geometry() { xdotool getwindowgeometry --shell "$window" | tr '\n' ' '; }
# Whether the window reaches a geometry ("X Y W H") within $2 seconds, times the patience.
at_geometry() {
  for _ in $(seq 1 $(($2 * 10 * patience))); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    now="$X $Y $WIDTH $HEIGHT"
    [ "$now" = "$1" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for the window at $1"
    sleep 0.1
  done
  return 1
}
wait_for_geometry() { at_geometry "$1" 10 || fail "$2: the window is at $now, not $1"; }

start_game
wait_for_menu
screen="$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print "0 0 " d[1] " " d[2] }')"
[ -n "$screen" ] || screen="0 0 1024 768"
eval "$(xdotool getwindowgeometry --shell "$window")"
windowed="$X $Y $WIDTH $HEIGHT"
# A first start is in full screen: the grave key leaves it for a window of the stored size, centred,
# not one covering the screen from its corner.
if [ "$windowed" = "$screen" ]; then
  xdotool mousemove 300 300
  press_until "COMMAND 40003" grave
  for _ in $(seq 1 $((100 * patience))); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    windowed="$X $Y $WIDTH $HEIGHT"
    [ "$windowed" != "$screen" ] && break
    sleep 0.1
  done
  [ "$windowed" != "$screen" ] || fail "the grave key in full screen left the window covering the screen"
  [ "$X" -gt 0 ] && [ "$Y" -gt 0 ] || fail "the window came back at the screen's corner: $windowed"
  shot first_window
fi
echo "window at $windowed, screen $screen"

for back in Alt_L grave; do
  xdotool mousemove 300 300
  press_until "COMMAND 40003" grave
  wait_for_geometry "$screen" "the grave key did not switch to full screen"
  shot "full_$back"
  # Alt sends no command to wait for: a press lost to a slow frame shows as the window staying put.
  if [ "$back" = grave ]; then
    press_until "COMMAND 40003" grave
  else
    for _ in 1 2 3; do
      press "$back"
      at_geometry "$windowed" 5 && break
    done
  fi
  wait_for_geometry "$windowed" "$back in full screen did not bring the window back"
  shot "window_$back"
done

quit
echo "e2e window switch passed"

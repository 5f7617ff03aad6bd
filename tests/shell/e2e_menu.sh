#!/bin/bash
# The window menu in the real program: Xvfb with software OpenGL, the pointer and keys from xdotool.
# Switches to a window, opens Settings on the menu bar, chooses Shadows, and checks that the command
# reached its handler (its message is logged) and that the game then runs on and exits cleanly.
set -u
program="$1"
work="$(mktemp -d /tmp/zorun-e2e-menu.XXXXXX)"
xvfb_pid=""
game_pid=""
log="$work/game/error_log.txt"
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e menu FAILED: $*"
  [ -f "$log" ] && { echo "---- error_log.txt (last 30 lines)"; tail -n 30 "$log"; }
  [ -f "$work/stderr.txt" ] && { echo "---- stderr"; tail -n 20 "$work/stderr.txt"; }
  exit 1
}
# One key: held long enough for a frame to see it.
press() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.4; }
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.6; }

cp -rl "$(dirname "$program")" "$work/game" || fail "cannot copy the program folder"
rm -f "$log" "$work/game/Settings.DAT"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export ZORUN_UNATTENDED=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

"$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
game_pid=$!
window=""
for _ in $(seq 1 150); do
  window="$(xdotool search --onlyvisible --name '^Zorun$' 2>/dev/null | head -n1)"
  [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended before showing its window"
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled Zorun appeared"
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
grep -q "Menu - message: SHADOWS" "$log" || fail "choosing Shadows on the menu did not reach its handler"
kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the menu command"

xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
status=""
for _ in $(seq 1 100); do
  if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
  sleep 0.2
done
game_pid=""
[ "$status" = "0" ] || fail "exit status '$status' after Shift+Esc"
echo "e2e menu: passed"

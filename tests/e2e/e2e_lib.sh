# Shared by the end-to-end scripts: a private copy of the program folder, an Xvfb display with Mesa's
# software OpenGL, the game started and waited for, and the clean-exit check.
# Source it with the program's path in $1 and E2E_NAME set; it defines fail, start_game,
# expect_clean_exit and quit, press and wait_for_log, start_real_game and jump_to_level, and the variables
# work, log, game_pid and window.
set -u
program="$1"
work="$(mktemp -d /tmp/zorun-e2e.XXXXXX)"
xvfb_pid=""
game_pid=""
window=""
log="$work/game/error_log.txt"
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "${E2E_NAME:-e2e} FAILED: $*"
  if [ -f "$log" ]; then
    echo "---- error_log.txt (last 40 lines)"
    tail -n 40 "$log"
  fi
  [ -f "$work/stderr.txt" ] && { echo "---- stderr"; tail -n 20 "$work/stderr.txt"; }
  exit 1
}
# Starts the game and waits for its window (sets game_pid and window).
start_game() {
  "$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  game_pid=$!
  window=""
  for _ in $(seq 1 150); do
    window="$(xdotool search --onlyvisible --name '^Zorun$' 2>/dev/null | head -n1)"
    [ -n "$window" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.2
  done
  fail "no window titled Zorun appeared"
}

# One key: held long enough for a frame to see it, released before the next.
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.4; }

# Waits up to 15 s (or $2 seconds) for a line in the log.
wait_for_log() {
  for _ in $(seq 1 $((${2:-15} * 10))); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "the log never showed: $1"
}

# Shift+Esc quits; the program must end cleanly.
quit() {
  xdotool keydown Shift_L; sleep 0.1; press Escape; xdotool keyup Shift_L
  expect_clean_exit "Shift+Esc"
}

# A real game at level 13, with the developer keys' marker file in place: the first game of a fresh
# install is the training level, so a first short game takes it out of the way.
start_real_game() {
  touch "$work/game/Settings.BAK.dat"
  start_game
  xdotool windowfocus "$window" 2>/dev/null
  wait_for_log "Enter Index::Main"
  sleep 1
  press Return
  wait_for_log "NEW GAME level"
  sleep 1
  quit
  mv "$log" "$work/first_log.txt"
  start_game
  xdotool windowfocus "$window" 2>/dev/null
  wait_for_log "Enter Index::Main"
  sleep 1
  press Return
  wait_for_log "NEW GAME level 13"
  sleep 2
}

# Keypad + and - move a level on or back with the developer keys, up to $2 presses; each jump is logged,
# and a press lost between two frames is pressed again.
jump_to_level() {
  local key=KP_Add jumps
  [ "$1" -lt 13 ] && key=KP_Subtract
  for _ in $(seq 1 "$2"); do
    grep -q "Jump_Level - to level $1\b" "$log" && break
    jumps=$(grep -c "Jump_Level - to level" "$log")
    xdotool keydown $key; sleep 0.15; xdotool keyup $key
    for _ in $(seq 1 50); do [ "$(grep -c "Jump_Level - to level" "$log")" -gt "$jumps" ] && break; sleep 0.1; done
    sleep 0.3
  done
  grep -q "Jump_Level - to level $1\b" "$log" || fail "level $1 was not reached"
}

# Waits up to 20 s for the game to end and checks it ended with status 0.
expect_clean_exit() {
  local status=""
  for _ in $(seq 1 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
    sleep 0.2
  done
  [ -n "$status" ] || fail "$1 did not end the program"
  game_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
  grep -q "Final Cleanup: D3DSettings.Save()" "$log" || fail "$1 skipped the final clean-up"
}

# A private copy of the program folder: hard links keep it cheap, and the run's own files
# (log, settings) stay out of the build.
cp -rl "$(dirname "$program")" "$work/game" || fail "cannot copy the program folder"
# Start as on a fresh install: no settings, hiscores, log or packs of an earlier run.
rm -f "$log" "$work/game/Settings.DAT" "$work/game/Meshes/Mesh.dat" "$work/game/Textures/Texture.dat" \
  "$work/game/Colour Maps/Colour_Maps.dat" "$work/game/Classic/highscore.dat"

# Xvfb picks a free display and tells us its number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export ZORUN_UNATTENDED=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1


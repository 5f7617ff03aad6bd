# Shared by the end-to-end scripts: a private copy of the program folder, an Xvfb display with Mesa's
# software OpenGL, the game started and waited for, and the clean-exit check.
# Source it with the program's path in $1 and E2E_NAME set; it defines fail, start_game,
# expect_clean_exit and quit, press, press_until and move_to_line, wait_for_log and wait_for_count,
# start_real_game and jump_to_level, and the variables work, log, game_pid, window and patience.
# The drivers wait for the program's own word (a log line) after every step rather than for fixed times,
# so a loaded machine makes a run slower, not wrong. E2E_TRACE=DIR keeps a timed trace of every step and
# E2E_KEEP=DIR a failed run's folder.
set -u
program="$1"
work="$(mktemp -d /tmp/zorun-e2e.XXXXXX)"
xvfb_pid=""
game_pid=""
window=""
log="$work/game/error_log.txt"
# Whether a process this script started is still running: an ended one's number may already be another's
# (process numbers wrap within minutes on a busy machine), which a kill must not reach.
still_running() { [ -n "$1" ] && jobs -rp | grep -qx "$1"; }
# For a failure's reader: a game that cannot reach its display may be one whose X server has gone.
tell_if_x_server_ended() {
  still_running "$xvfb_pid" || echo "the X server of $DISPLAY (process $xvfb_pid) has ended"
}
cleanup() {
  still_running "$game_pid" && kill "$game_pid" 2>/dev/null
  still_running "$xvfb_pid" && kill "$xvfb_pid" 2>/dev/null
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
  # E2E_KEEP=DIR keeps a failed run's folder (logs, screenshots, settings) for a look afterwards.
  if [ -n "${E2E_KEEP:-}" ]; then
    import -window root "$work/failed_shot.png" 2>/dev/null
    mkdir -p "$E2E_KEEP" && cp -r "$work" "$E2E_KEEP/" && echo "---- kept in $E2E_KEEP/$(basename "$work")"
  fi
  exit 1
}
# How many times longer than on a quiet machine a step may take: one more for each runnable process per
# core beyond the first. Every wait below is in quiet-machine seconds times this; E2E_PATIENCE overrides.
patience="${E2E_PATIENCE:-$(awk -v cores="$(nproc)" '{ p = 1 + int($1 / cores); print (p > 6 ? 6 : p) }' /proc/loadavg)}"
# E2E_TRACE=DIR writes every step with its time to DIR/<script>.trace: a run that ctest ends at its time
# limit prints nothing, and the trace shows what it was waiting for.
if [ -n "${E2E_TRACE:-}" ]; then
  mkdir -p "$E2E_TRACE"
  exec {trace_fd}>> "$E2E_TRACE/$(basename "$0" .sh).trace"
  BASH_XTRACEFD=$trace_fd
  PS4='+ ${EPOCHREALTIME} '
  set -x
fi

# Starts the game and waits for its window, found by the program's process rather than by its title
# (sets game_pid and window). The pointer is put in the window's middle: without a window manager,
# keys go to the window under it.
start_game() {
  "$work/game/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  game_pid=$!
  wait_for_game_window
}
# Waits for the window of the game started as $game_pid, however it was started.
wait_for_game_window() {
  window=""
  # The new start's log is read from its beginning, even where it was written over in place.
  log_forget
  local deadline=$((SECONDS + 60 * patience))
  while [ $SECONDS -lt $deadline ]; do
    find_window && break
    kill -0 "$game_pid" 2>/dev/null || {
      tell_if_x_server_ended
      fail "the program ended before showing its window"
    }
    nap 0.2
  done
  if [ -z "$window" ]; then
    # What the display holds, for the failure's reader: the program's windows mapped or not, and every other.
    echo "windows of process $game_pid, visible or not: $(xdotool search --pid "$game_pid" 2>&1 | tr '\n' ' ')"
    xwininfo -root -tree 2>&1 | head -n 20
    tell_if_x_server_ended
    fail "process $game_pid showed no window in $((60 * patience)) s"
  fi
  point_at_window
}
# The start-up may show and drop a short-lived window of its own first: the newest one that still
# answers is the game's.
find_window() {
  local w
  window=""
  for w in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null); do
    xdotool getwindowgeometry "$w" > /dev/null 2>&1 && window="$w"
  done
  [ -n "$window" ]
}
point_at_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  [ -n "${WIDTH:-}" ] && xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) windowfocus "$window" 2>/dev/null
  return 0
}

# One key: held long enough for a frame to see it (longer on a loaded machine, whose frames are slow),
# released before the next; $2 holds it that many times longer. The menus take a key when they have seen
# it go down in one frame and up in a later one, so a hold that falls between two frames is lost.
hold_time="$(awk -v p="$patience" 'BEGIN { t = 0.3 * p; print (t > 0.9 ? 0.9 : t) }')"
# Each xdotool started costs a second or two on a loaded machine, so one run does the whole press.
press() {
  local hold="$hold_time"
  [ "${2:-1}" -gt 1 ] && hold="$(awk -v t="$hold_time" -v n="$2" 'BEGIN { print t * n }')"
  xdotool keydown "$1" sleep "$hold" keyup "$1" sleep 0.4
}

# The log is read by the shell itself as it grows, a line at a time from a descriptor kept open on it, and
# each pattern's count is carried on from the lines it has already seen: on a loaded machine every grep,
# awk or sleep started costs a good part of a second, so a poll starts no process at all. A log moved
# away (a second start) or replaced is read afresh. Patterns are grep's (basic) ones, as before.
log_lines=()
log_partial=""
log_fd=""
log_path=""
declare -A log_seen_count=() log_seen_upto=() log_ere=()
log_forget() {
  [ -n "$log_fd" ] && exec {log_fd}<&-
  log_fd=""
  log_path=""
  log_partial=""
  log_lines=()
  log_seen_count=()
  log_seen_upto=()
}
log_sync() {
  local - # no step of the reading in a trace
  set +x
  local line
  if [ -n "$log_fd" ] && { [ "$log" != "$log_path" ] || ! [ "$log" -ef "/proc/self/fd/$log_fd" ]; }; then log_forget; fi
  if [ -z "$log_fd" ]; then
    [ -f "$log" ] || return 0
    exec {log_fd}< "$log" || return 0
    log_path="$log"
  fi
  while IFS= read -r -u "$log_fd" line; do
    line="$log_partial$line"
    log_partial=""
    log_lines+=("${line%$'\r'}")
  done
  # A line the program has not finished writing waits for its end.
  log_partial+="$line"
}
# grep's basic pattern as the extended one bash's =~ takes (into log_ere[$1]).
log_pattern() {
  local - # no step of the reading in a trace
  set +x
  [ -n "${log_ere[$1]+set}" ] && return 0
  local in="$1" out="" c i bracket=0
  for ((i = 0; i < ${#in}; i++)); do
    c="${in:i:1}"
    if [ "$bracket" = 1 ]; then
      out+="$c"
      [ "$c" = "]" ] && bracket=0
    elif [ "$c" = "[" ]; then
      out+="$c"
      bracket=1
      # A ] first in the brackets is one of its characters.
      [ "${in:i+1:1}" = "]" ] && { out+="]"; i=$((i + 1)); }
    elif [ "$c" = '\' ]; then
      i=$((i + 1))
      c="${in:i:1}"
      case "$c" in
      '(' | ')' | '|' | '{' | '}' | '?' | '+') out+="$c" ;;
      *) out+="\\$c" ;;
      esac
    else
      case "$c" in
      '(' | ')' | '|' | '{' | '}' | '?' | '+') out+="\\$c" ;;
      *) out+="$c" ;;
      esac
    fi
  done
  log_ere[$1]="$out"
}
# How many of the log's lines match $1, into counted.
log_count() {
  local - # no step of the reading in a trace
  set +x
  local i n re
  log_sync
  log_pattern "$1"
  re="${log_ere[$1]}"
  i="${log_seen_upto[$1]:-0}"
  n="${log_seen_count[$1]:-0}"
  for (( ; i < ${#log_lines[@]}; i++)); do [[ ${log_lines[i]} =~ $re ]] && n=$((n + 1)); done
  log_seen_upto[$1]=$i
  log_seen_count[$1]=$n
  # A last line without its end (the program's last words) counts, but is not kept as seen.
  [ -n "$log_partial" ] && [[ ${log_partial%$'\r'} =~ $re ]] && n=$((n + 1))
  counted=$n
}
# count and last_word print; in a subshell ($(...)) they read with grep, since a read there would take the
# lines from the descriptor the script shares and the script would never see them.
count() {
  if [ "$BASHPID" != "$$" ]; then grep -c "$1" "$log" 2>/dev/null; return 0; fi
  log_count "$1"
  echo "$counted"
}
# Whether the log holds a line matching $1.
log_has() { log_count "$1"; [ "$counted" -gt 0 ]; }
# The last line matching $1 into matched; fails when there is none.
log_last() {
  local - # no step of the reading in a trace
  set +x
  local i re
  log_sync
  log_pattern "$1"
  re="${log_ere[$1]}"
  matched=""
  [ -n "$log_partial" ] && [[ ${log_partial%$'\r'} =~ $re ]] && { matched="${log_partial%$'\r'}"; return 0; }
  for ((i = ${#log_lines[@]} - 1; i >= 0; i--)); do
    [[ ${log_lines[i]} =~ $re ]] && { matched="${log_lines[i]}"; return 0; }
  done
  return 1
}
# The last word of the last line matching a pattern, into word (and printed by last_word).
log_last_word() {
  local words
  word=""
  log_last "$1" || return 0
  read -r -a words <<< "$matched"
  [ ${#words[@]} -gt 0 ] && word="${words[-1]}"
}
last_word() {
  if [ "$BASHPID" != "$$" ]; then grep "$1" "$log" 2>/dev/null | tail -n1 | tr -d '\r' | awk '{ print $NF }'; return 0; fi
  log_last_word "$1"
  echo "$word"
}
# A pause that starts no process: a read that times out on a pipe nobody writes to.
nap() { read -r -t "$1" -u "$nap_fd" _; }

# Waits up to 15 s (or $2 seconds), times the patience, for a line in the log.
wait_for_log() {
  local deadline=$((SECONDS + ${2:-15} * patience))
  while [ $SECONDS -lt $deadline ]; do
    log_has "$1" && return 0
    kill -0 "$game_pid" 2>/dev/null || { log_has "$1" && return 0; fail "the program ended while waiting for: $1"; }
    nap 0.1
  done
  fail "the log never showed: $1"
}

# Waits up to 20 s (or $3 seconds), times the patience, until the log holds more than $2 lines matching $1.
wait_for_count() {
  poll_count "$@" || fail "the log never showed a further: $1"
}
# The same, returning 1 instead of failing when the time is up.
poll_count() {
  local deadline=$((SECONDS + ${3:-20} * patience))
  while [ $SECONDS -lt $deadline ]; do
    log_count "$1"
    [ "$counted" -gt "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    nap 0.1
  done
  return 1
}

# Presses a key until the log acknowledges it with one more line matching a pattern: a press that fell
# between two frames of a starved game is pressed again ($3 tries, 4 by default) and held twice as long
# each time, a slow answer is waited for (5 s times the patience) before that.
press_until() {
  local before try hold=1
  log_count "$1"
  before=$counted
  for ((try = 1; try <= ${3:-4}; try++)); do
    press "$2" "$hold"
    poll_count "$1" "$before" 5 && return 0
    echo "$(date +%T) no answer to $2 (waiting for \"$1\"): pressing it again"
    hold=$((hold * 2))
  done
  fail "$2 was pressed ${3:-4} times and the log never showed: $1"
}

# Moves a menu's cursor with a key until the program logs it on a line: "INDEX line N" for the index
# menu, "OPTIONS <page> line N" for an option page. The cursor is moved at least once, since an option
# page puts it back without saying so on Escape; the index menu's cursor stays where the log last put it,
# which "trust" as $4 takes as the start.
move_to_line() {
  local prefix="$1" target="$2" key="$3" now n
  if [ "${4:-}" = trust ]; then
    log_last_word "^.* $prefix line "
    now="$word"
    # The index menu opens on its first line and says nothing until the cursor moves.
    [ -z "$now" ] && [ "$prefix" = INDEX ] && now=1
    [ "$now" = "$target" ] && return 0
  fi
  for ((n = 0; n < 14; n++)); do
    press_until "^.* $prefix line " "$key"
    log_last_word "^.* $prefix line "
    now="$word"
    [ "$now" = "$target" ] && return 0
  done
  fail "the cursor of $prefix never reached line $target (last $now)"
}

# The first start of a fresh copy builds the packs before the index menu takes keys.
wait_for_menu() {
  wait_for_log "Enter Index::Main" 60
  keep_packs
  find_window || fail "the game's window is gone"
  point_at_window
}

# Shift+Esc quits; the program must end cleanly ($1 names the moment in a failure). The program logs the
# command it takes ("COMMAND 40006") long before it has cleaned up and ended: a press that never reached
# the window is made again rather than waited out to the end of the exit's time.
quit() {
  local before try what="${1:-Shift+Esc}"
  log_count "COMMAND 40006"
  before=$counted
  for ((try = 1; try <= 4; try++)); do
    point_at_window
    xdotool keydown Shift_L sleep 0.1 keydown Escape sleep "$hold_time" keyup Escape sleep 0.1 keyup Shift_L
    poll_quit "$before" && break
    echo "$(date +%T) no answer to $what: pressing it again"
  done
  expect_clean_exit "$what"
}
# Up to 5 s, times the patience, for the exit command's line or the program's end.
poll_quit() {
  local deadline=$((SECONDS + 5 * patience))
  while [ $SECONDS -lt $deadline ]; do
    log_count "COMMAND 40006"
    [ "$counted" -gt "$1" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || return 0
    nap 0.1
  done
  return 1
}

# A real game at level 13, with the developer keys' marker file in place: the first game of a fresh
# install is the training level, so a first short game takes it out of the way.
start_real_game() {
  touch "$work/game/Settings.BAK.dat"
  start_game
  wait_for_menu
  press_until "NEW GAME level" Return
  quit
  mv "$log" "$work/first_log.txt"
  start_game
  wait_for_menu
  press_until "NEW GAME level 13" Return
}

# Waits (30 s times the patience) until the shutters have opened on the game the log started last.
wait_for_game_start() {
  local deadline=$((SECONDS + 30 * patience))
  while [ $SECONDS -lt $deadline ]; do
    log_last "NEW GAME level\|SCREEN shutters open" && [[ $matched == *"SCREEN shutters open"* ]] &&
      log_has "NEW GAME level" && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while the shutters opened on a new game"
    nap 0.2
  done
  fail "the shutters never opened on the new game"
}

# Keypad + and - move a level on or back with the developer keys, up to $2 presses; each jump is logged,
# and a press lost between two frames is pressed again.
jump_to_level() {
  local key=KP_Add n
  [ "$1" -lt 13 ] && key=KP_Subtract
  for ((n = 0; n < $2; n++)); do
    log_has "Jump_Level - to level $1\b" && break
    press_until "Jump_Level - to level" $key
  done
  log_has "Jump_Level - to level $1\b" || fail "level $1 was not reached"
}

# Waits up to 30 s, times the patience, for the game to end and checks it ended with status 0.
expect_clean_exit() {
  local status="" deadline=$((SECONDS + 30 * patience))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$game_pid" 2>/dev/null; then wait "$game_pid"; status=$?; break; fi
    nap 0.2
  done
  [ -n "$status" ] || fail "$1 did not end the program"
  game_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
  log_has "Final Cleanup: D3DSettings.Save()" || fail "$1 skipped the final clean-up"
}

# The pipe nap reads from: nothing is ever written to it.
mkfifo "$work/nap" && exec {nap_fd}<> "$work/nap" || fail "cannot make the pipe to pause on"

# The packs a first start builds (several seconds of a loaded machine's time) are kept beside the build,
# under a name that changes with the program and its data, by the first run that builds them; later runs
# start with them. A script that tests the first start itself sets E2E_FRESH_START=1 before this is sourced.
packs=("Meshes/Mesh.dat" "Textures/Texture.dat" "Colour Maps/Colour_Maps.dat")
pack_store="$(dirname "$program")/../e2e_packs/$( (cd "$(dirname "$program")" &&
  find zorun Meshes Textures "Colour Maps" -maxdepth 1 ! -name "*.dat" -printf '%p %s %T@\n') | cksum | tr ' ' -)"
packs_built=""
# Once the index menu is up, the packs of a first start are whole: they are kept (written beside the
# store and renamed into place, so that a run beside this one sees all of them or none).
keep_packs() {
  local f part
  [ -n "$packs_built" ] && [ ! -d "$pack_store" ] || return 0
  packs_built=""
  for f in "${packs[@]}"; do [ -s "$work/game/$f" ] || return 0; done
  part="$pack_store.part.$$"
  mkdir -p "$part" || return 0
  for f in "${packs[@]}"; do cp "$work/game/$f" "$part/$(basename "$f")" || { rm -rf "$part"; return 0; }; done
  mv -T "$part" "$pack_store" 2>/dev/null || { rm -rf "$part"; return 0; }
  # The packs of an earlier program or data are of no more use: each would hold on to tens of megabytes.
  find "$(dirname "$pack_store")" -mindepth 1 -maxdepth 1 ! -name "$(basename "$pack_store")*" -exec rm -rf {} +
}

# A private copy of the program folder: hard links keep it cheap, and the run's own files
# (log, settings) stay out of the build.
cp -rl "$(dirname "$program")" "$work/game" || fail "cannot copy the program folder"
# Start as on a fresh install: no settings, hiscores, log or packs of an earlier run; then the packs of
# an earlier first start, where there are any and the script does not test the first start.
rm -f "$log" "$work/game/Settings.DAT" "$work/game/Meshes/Mesh.dat" "$work/game/Textures/Texture.dat" \
  "$work/game/Colour Maps/Colour_Maps.dat" "$work/game/Classic/highscore.dat"
if [ "${E2E_FRESH_START:-0}" != 1 ] && [ -d "$pack_store" ]; then
  for f in "${packs[@]}"; do cp "$pack_store/$(basename "$f")" "$work/game/$f" || fail "cannot take the kept pack $f"; done
else
  packs_built=1
fi

# Xvfb picks a free display and tells us its number. The screen is kept small: software OpenGL draws a
# full-screen frame pixel by pixel, and on a loaded machine a smaller one keeps the game answering.
exec 3> "$work/display"
# It is not reset when its last client leaves: the game starts by probing the display with a connection it
# closes at once, and the connection it then opens must not meet a server in the middle of a reset.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export ZORUN_UNATTENDED=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1


# Shared by the front-end end-to-end scripts (sourced after tests/e2e/e2e_lib.sh): counting log lines,
# screenshots on request and the way to the abort page of the options.
shot() { if [ -n "${E2E_SHOTS:-}" ]; then import -window root "$E2E_SHOTS/$1.png"; fi; }
count() { grep -c "$1" "$log" 2>/dev/null; }
# Waits up to 20 s until the log holds more than n lines matching a pattern.
wait_for_count() {
  for _ in $(seq 1 200); do
    [ "$(count "$1")" -gt "$2" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for: $1"
    sleep 0.1
  done
  fail "the log never showed a further: $1"
}
# From the running game: Escape, then the abort line, yes. The main page remembers its cursor between
# openings, so the abort line is found by the page each line leads to.
abort_game() {
  local mains aborts closes tries
  aborts=$(count "SCREEN options page 9")
  mains=$(count "SCREEN options page 0")
  press Escape
  wait_for_count "SCREEN options page 0" "$mains"
  sleep 0.3
  press Up
  for tries in 1 2 3 4 5 6 7 8; do
    mains=$(count "SCREEN options page 0")
    closes=$(count "SCREEN options closed")
    press Return
    sleep 1
    [ "$(count "SCREEN options page 9")" -gt "$aborts" ] && break
    if [ "$(count "SCREEN options closed")" -gt "$closes" ]; then
      press Escape # the close line: open the pages again
    else
      press Escape # another page: back to the main page
    fi
    wait_for_count "SCREEN options page 0" "$mains"
    sleep 0.3
    press Down
  done
  [ "$(count "SCREEN options page 9")" -gt "$aborts" ] || fail "the abort page was not found"
  sleep 0.3
  press Up
  press Return
}

# From the index menu after a first (training) game: real games with the developer keys' Ctrl+E scoring,
# each aborted, until one scores enough for a name to be typed.
reach_name_entry() {
  local entered="" game games tables screens
  # A busy machine may run the game so slowly that no alien comes into view in time, and a game with no
  # score ends on the table without a name to type: such a game is played again, up to three times.
  entered=""
  for game in 1 2 3; do
    games=$(count "NEW GAME level 13")
    tables=$(count "SCREEN hiscore table")
    press Return
    wait_for_count "NEW GAME level 13" "$games"
    sleep 2
    xdotool keydown c
    # Level 13 opens on a calm stretch: the first aliens to kill for a score come some seconds in.
    for _ in $(seq 1 $((16 + 8 * game))); do
      xdotool keydown Control_L keydown e; sleep 0.3; xdotool keyup e keyup Control_L
      sleep 0.7
    done
    xdotool keyup c
    abort_game
    for _ in $(seq 1 200); do
      grep -q "Enter Hiscore::Read_Name" "$log" && { entered=1; break; }
      [ "$(count "SCREEN hiscore table")" -gt "$tables" ] && break
      kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the abort"
      sleep 0.1
    done
    [ -n "$entered" ] && break
    echo "game $game scored too little for the table; playing again"
    sleep 1
    screens=$(count "SCREEN index")
    press Return
    wait_for_count "SCREEN index" "$screens"
    sleep 0.5
  done
  [ -n "$entered" ] || fail "three games never scored enough for the hiscore table"
}

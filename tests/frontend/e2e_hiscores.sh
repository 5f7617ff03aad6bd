#!/bin/bash
# The hiscore table, the about screen and the credits in the real program, each opened from the index
# menu of a fresh start. Screenshots and the log go to $E2E_SHOT_DIR when it is set.
E2E_NAME="e2e hiscores"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.6; }
shot() {
  [ -n "${E2E_SHOT_DIR:-}" ] || return 0
  import -window root "$E2E_SHOT_DIR/$1.png"
  cp "$log" "$E2E_SHOT_DIR/$1_log.txt"
}
wait_for() {
  for _ in $(seq 1 150); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while waiting for $1"
    sleep 0.1
  done
  shot waited_for_too_long
  fail "never logged: $1"
}
# Starts the game, walks to a menu item (the menu opens on the first and wraps), chooses it and waits
# for its screen.
open_item() {
  local key="$1" steps="$2" screen="$3"
  rm -f "$log"
  start_game
  xdotool windowfocus "$window" 2>/dev/null
  wait_for "Enter Index::Main"
  sleep 1.5
  for _ in $(seq 1 "$steps"); do press "$key"; done
  press Return
  wait_for "$screen"
}
stop_game() {
  grep -q "Hiscore::.*FAILED\|Credits::.*FAILED\|About::.*FAILED\|Text::.*FAILED" "$log" &&
    fail "a screen logged a failure"
  kill "$game_pid"
  wait "$game_pid" 2>/dev/null
  game_pid=""
}

open_item Down 2 "SCREEN hiscore table 0"
sleep 2
shot table
stop_game

open_item Up 3 "SCREEN about"
sleep 8
shot about
stop_game

open_item Up 2 "SCREEN credits"
sleep 6
shot credits
stop_game
echo "e2e hiscores passed"

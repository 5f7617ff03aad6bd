# Shared by the front-end end-to-end scripts (sourced after tests/e2e/e2e_lib.sh): screenshots on request
# and the way to the abort page of the options.
shot() { if [ -n "${E2E_SHOTS:-}" ]; then import -window root "$E2E_SHOTS/$1.png"; fi; }
# From the running game: Escape opens the option pages, the abort line leads to its page, "yes" there.
# Each step waits for the page or the cursor line the program logs, so a lost key is pressed again. The
# pages do not open behind the shutters of a game's start: they are waited for first.
abort_game() {
  wait_for_game_start
  press_until "SCREEN options page 0" Escape
  move_to_line "OPTIONS Main" 6 Down
  press_until "SCREEN options page 9" Return
  move_to_line "OPTIONS Abort" 66 Up
  press_until "SCREEN options closed" Return
}

# From the index menu after a first (training) game: real games with the developer keys' Ctrl+E scoring,
# each aborted, until one scores enough for a name to be typed.
# A fresh profile's first game is training: it is aborted, and its table left for the index menu.
abort_training() {
  press_until "NEW GAME level 7" Return
  abort_game
  wait_for_log "SCREEN hiscore table" 40
  press_until "SCREEN index" Return
}

reach_name_entry() {
  local entered="" game tables n deadline kills
  # A busy machine may run the game so slowly that no alien comes into view in time, and a game with no
  # score ends on the table without a name to type: such a game is played again, up to three times.
  for game in 1 2 3; do
    log_count "SCREEN hiscore table"
    tables=$counted
    move_to_line INDEX 1 Up trust
    press_until "NEW GAME level 13" Return
    log_count "aliens in view destroyed"
    kills=$counted
    xdotool keydown c
    # Level 13 opens on a calm stretch: the first aliens to kill for a score come some seconds in. Each
    # Ctrl+E the game sees logs the score beside the table's lowest, and the game is aborted once it is
    # above that. The presses go on at their pace whether or not one was seen (the game skips the
    # developer keys at moments, and waiting out each of those would cost more than the press).
    for ((n = 0; n < 16 + 8 * game; n++)); do
      xdotool keydown Control_L keydown e sleep 0.3 keyup e keyup Control_L
      nap 0.7
      log_count "aliens in view destroyed"
      [ "$counted" -gt "$kills" ] && log_last "aliens in view destroyed, score" &&
        [[ $matched =~ score\ ([0-9]+),\ table\'s\ lowest\ (-?[0-9]+) ]] &&
        [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ] && break
    done
    xdotool keyup c
    abort_game
    deadline=$((SECONDS + 40 * patience))
    while [ $SECONDS -lt $deadline ]; do
      log_has "Enter Hiscore::Read_Name" && { entered=1; break; }
      log_count "SCREEN hiscore table"
      [ "$counted" -gt "$tables" ] && break
      kill -0 "$game_pid" 2>/dev/null || fail "the program ended after the abort"
      nap 0.1
    done
    [ -n "$entered" ] && break
    echo "game $game scored too little for the table; playing again"
    press_until "SCREEN index" Return
  done
  [ -n "$entered" ] || fail "three games never scored enough for the hiscore table"
}

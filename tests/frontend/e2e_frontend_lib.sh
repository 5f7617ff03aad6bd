# Shared by the front-end end-to-end scripts (sourced after tests/e2e/e2e_lib.sh): screenshots on request
# and the way to the abort page of the options.
shot() { if [ -n "${E2E_SHOTS:-}" ]; then import -window root "$E2E_SHOTS/$1.png"; fi; }
# From the running game: Escape opens the option pages, the abort line leads to its page, "yes" there.
# Each step waits for the page or the cursor line the program logs, so a lost key is pressed again. The
# pages do not open behind the shutters of a game's start: they are waited for first.
abort_game() {
  wait_for_count "SCREEN shutters open" $(($(count "NEW GAME level") - 1)) 30
  press_until "SCREEN options page 0" Escape
  move_to_line "OPTIONS Main" 6 Down
  press_until "SCREEN options page 9" Return
  move_to_line "OPTIONS Abort" 66 Up
  press_until "SCREEN options closed" Return
}

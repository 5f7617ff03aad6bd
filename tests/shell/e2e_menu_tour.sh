#!/bin/bash
# The whole window menu and every option page, played through the real window: each command chosen
# with the pointer, each dialog opened, confirmed and cancelled, each option page entered and left with
# Esc, the brightness changed and put back. After every step the picture must still be drawn and the
# index menu must still take keys; at the end File, Exit must end the program cleanly with no failure
# in its log. With E2E_SHOTS set, the screenshot of each step lands in that folder.
E2E_NAME="e2e menu tour"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"
# shellcheck source=e2e_menu_lib.sh
. "$(dirname "$0")/e2e_menu_lib.sh"

# OK in the display dialog rebuilds the device; set to 1 where that keeps the game running.
display_ok=1

# The game folder holds its own models, as a zone designer's would, so Pack and Unpack have work to do.
cp -rl "$work/game/Meshes" "$work/game/Classic/Meshes" || fail "cannot give the game folder its models"

step=0
checks=0
# The picture is drawn and the index menu moves its cursor for Down or Up. Attract play may be flying
# through empty space or fading between levels, where the index's lines are most of what is lit: a
# few pixels in a thousand, against none in a blank or black window.
# When attract play's ship dies or its level ends, the shutters fade the whole picture out and in again:
# a dark picture taken while the log says they ran is taken again once they are open.
still_playing() {
  local name lit opened
  step=$((step + 1))
  name="$(printf '%02d' "$step")_$1"
  point_at_window
  log_count "SCREEN shutters open"
  opened=$counted
  lit=$(lit_in_window "$name") || fail "no screenshot after $1"
  if [ "$lit" -lt 3 ] && { shutters_running || { log_count "SCREEN shutters open"; [ "$counted" -gt "$opened" ]; }; }; then
    echo "$(date +%T) after $1 the shutters were running: the picture is taken again once they are open"
    wait_for_shutters_open
    lit=$(lit_in_window "$name") || fail "no screenshot after $1"
  fi
  [ "$lit" -ge 3 ] || fail "after $1 the picture is blank ($lit in a thousand pixels lit)"
  # Down after one step and Up after the next: the cursor moves between the first two lines, and each
  # step shows the menu took a key.
  checks=$((checks + 1))
  if [ $((checks % 2)) = 1 ]; then press_until "INDEX line" Down; else press_until "INDEX line" Up; fi
}
# Prints how many pixels in a thousand of the window are lit; one process takes and measures the
# picture, which is kept as $1.png only when asked for.
lit_in_window() {
  local keep=()
  [ -n "${E2E_SHOTS:-}${ZORUN_E2E_SHOT:-}" ] && keep=(-write "$work/$1.png")
  convert "x:$window" "${keep[@]}" -colorspace Gray -threshold 16% -format '%[fx:int(1000*mean)]' info: || return 1
  [ -n "${E2E_SHOTS:-}" ] && cp "$work/$1.png" "$E2E_SHOTS/"
  return 0
}
shutters_running() { log_last_word "SCREEN shutters \(closing\|open\)"; [ "$word" = closing ]; }
wait_for_shutters_open() {
  local deadline=$((SECONDS + 30 * patience))
  while [ $SECONDS -lt $deadline ]; do
    shutters_running || return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended while the shutters ran"
    nap 0.2
  done
  fail "the shutters never opened again"
}
# The pictures of the dialogs and pages are for a person to look at (E2E_SHOTS, ZORUN_E2E_SHOT); on a
# loaded machine each costs seconds, so a plain run takes none.
shot() {
  step=$((step + 1))
  [ -n "${E2E_SHOTS:-}${ZORUN_E2E_SHOT:-}" ] || return 0
  import -window "$window" "$work/$(printf '%02d' "$step")_$1.png"
  [ -n "${E2E_SHOTS:-}" ] && cp "$work/$(printf '%02d' "$step")_$1.png" "$E2E_SHOTS/"
  return 0
}
# A toggle chosen twice comes back to where it was; each choice must reach the program.
twice() {
  menu_command "$@"
  menu_command "$@"
}

start_game
wait_for_menu
leave_full_screen
still_playing windowed

# ---- File
# About: OK, then Esc.
menu_dialog "About Zorun" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 0)" 40053
shot about
close_dialog OK
still_playing about_ok
menu_dialog "About Zorun" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 0)" 40053
close_dialog Escape
still_playing about_esc

# The game folder's file chooser: OK with no file chosen is refused, with a line that says so, and keeps
# it open; Cancel closes it. Then the folder's marker file is chosen: the same folder again, whose
# hiscores are saved and read back and whose table is shown.
menu_dialog "Select Game Folder" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 1)" 40132
shot game_folder
log_count "MENU dialog closed"
closed=$counted
log_count "DIALOG OK at"
buttons=$counted
click_in_window "$ok_x" "$ok_y"
wait_for_count "DIALOG OK at" "$buttons"
shot game_folder_refused
{ log_count "MENU dialog closed"; [ "$counted" -eq "$closed" ]; } || fail "OK with no file chosen closed the game folder's chooser"
close_dialog Cancel
still_playing game_folder_cancel
menu_dialog "Select Game Folder" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 1)" 40132
# The list's rows are 20 px apart, its first ("..") 285 px above OK: .., Levels/, Meshes/, the marker.
click_in_window $((ok_x + 90)) $((ok_y - 285 + 3 * 20))
shot game_folder_marker
close_dialog OK
wait_for_log "GAME FOLDER changed to Classic"
wait_for_count "SCREEN hiscore table" 0
# The table came up over the index: Enter brings the index back for the next steps.
press_until "SCREEN index" Return
still_playing game_folder_chosen

# Configure Display: Cancel, Esc, and OK.
menu_dialog "open" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 2)" 40002
shot display
close_dialog Cancel "DISPLAY dialog cancelled"
still_playing display_cancel
menu_dialog "open" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 2)" 40002
close_dialog Escape "DISPLAY dialog cancelled"
still_playing display_esc
if [ "$display_ok" = 1 ]; then
  menu_dialog "open" "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 2)" 40002
  close_dialog OK "DISPLAY dialog OK"
  still_playing display_ok
fi

# The top score to the world table (unattended, the page is only logged). Offline, the world table
# cannot be fetched: the player is told so on the screen and the table shows what it has.
log_count "SCREEN hiscore table"
tables=$counted
menu_command "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 3)" 40145
wait_for_log "posting"
wait_for_count "SCREEN hiscore table" "$tables"
shot world_table
press_until "SCREEN index" Return
still_playing post_score

# Export and import are greyed: choosing them sends nothing. The window's events are taken in turn, so
# once a later step is answered (the menu closed by a click beside it, the index's cursor moved by a
# key) the click on the item has been dealt with.
for item in 5 6; do
  log_count "COMMAND"
  commands=$counted
  open_menu "$MENU_FILE"
  click_in_window "$MENU_ITEM_X" "$(menu_row $item 1)"
  close_menu
  still_playing "greyed_$item"
  { log_count "COMMAND"; [ "$counted" -eq "$commands" ]; } || fail "a greyed hiscore item sent $(grep COMMAND "$log" | tail -n1)"
done

# ---- Settings
# Music, frame rate and shadows, each twice; the shadows say so on the screen.
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 0)" 40026
still_playing music
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 1)" 40017
still_playing frame_rate
log_count "Message \"SHADOWS"
shadows=$counted
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 2)" 40131
wait_for_count "Message \"SHADOWS" $((shadows + 1))
still_playing shadows

# Configuration Options: every option page entered and left with Esc.
menu_command "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 3)" 40114
wait_for_log "SCREEN options page 0"
shot options
move_to_line "OPTIONS Main" 3 Down
press_until "SCREEN options page 2" Return
shot options_input
for page in 50:5:keyboard 52:7:mouse; do
  IFS=: read -r line number name <<< "$page"
  move_to_line "OPTIONS Input" "$line" Down
  press_until "SCREEN options page $number" Return
  shot "options_$name"
  press_until "SCREEN options page 2" Escape
done
# No joystick under test: its line says so instead of opening its page.
move_to_line "OPTIONS Input" 51 Down
press_until "Message \"\|SCREEN options page 6" Return
log_has "SCREEN options page 6" && press_until "SCREEN options page 2" Escape
press_until "SCREEN options page 0" Escape
# The brightness down and back up to its full value; leaving the page logs what it holds.
brightness() { last_word "OPTIONS video gamma"; }
move_to_line "OPTIONS Main" 4 Down
press_until "SCREEN options page 4" Return
move_to_line "OPTIONS Video" 44 Down
xdotool keydown Left; sleep $((1 * patience)); xdotool keyup Left; sleep 0.4
shot options_video_darker
press_until "SCREEN options page 0" Escape
awk -v b="$(brightness)" 'BEGIN { exit !(b < 1.0) }' || fail "holding Left left the brightness at $(brightness)"
echo "brightness lowered to $(brightness)"
press_until "SCREEN options page 4" Return
move_to_line "OPTIONS Video" 44 Down
xdotool keydown Right; sleep $((3 * patience)); xdotool keyup Right; sleep 0.4
shot options_video_restored
press_until "SCREEN options page 0" Escape
[ "$(brightness)" = "1.00" ] || fail "holding Right brought the brightness back to $(brightness), not 1.00"
for page in 5:8:sound 6:9:abort; do
  IFS=: read -r line number name <<< "$page"
  move_to_line "OPTIONS Main" "$line" Down
  press_until "SCREEN options page $number" Return
  shot "options_$name"
  press_until "SCREEN options page 0" Escape
done
move_to_line "OPTIONS Main" 7 Down
press_until "SCREEN options closed" Return
still_playing options_closed

# The default hiscore name: typed and taken with Enter; a name with a digit is refused by OK and the
# dialog stays; Cancel and Esc close it.
menu_dialog "Default Hiscore Name" "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 4 1)" 40080
xdotool type --delay 150 TOURIST
shot name_typed
close_dialog Return
log_has "MENU default hiscore name TOURIST" || fail "Enter did not take the typed hiscore name"
still_playing name_taken
menu_dialog "Default Hiscore Name" "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 4 1)" 40080
xdotool type --delay 150 R2D
log_count "MENU dialog closed"
closed=$counted
log_count "MENU hiscore name refused"
refused=$counted
# The refusal is logged: a click lost to a slow frame is made again.
for try in 1 2 3 4; do
  click_in_window "$ok_x" "$ok_y"
  poll_count "MENU hiscore name refused" "$refused" 5 && break
  [ "$try" = 4 ] && fail "OK on a hiscore name with a digit was never answered"
done
shot name_refused
{ log_count "MENU dialog closed"; [ "$counted" -eq "$closed" ]; } || fail "OK took a hiscore name with a digit"
log_has "MENU default hiscore name R2D" && fail "OK took a hiscore name with a digit"
close_dialog Cancel
still_playing name_cancel
menu_dialog "Default Hiscore Name" "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 4 1)" 40080
close_dialog Escape
still_playing name_esc

# The check-marked settings, each twice.
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 5 1)" 40147
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 6 2)" 40077
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 7 2)" 40146
twice "$MENU_SETTINGS" "$MENU_ITEM_X" "$(menu_row 8 2)" 40148
still_playing check_marks

# Advanced: pack the game folder's models, then unpack them again; each says how it went.
log_count "Message \""
before=$counted
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 10 2)" 40136 "$(menu_row 9 2)"
wait_for_count "Message \"" "$before"
[ -s "$work/game/Classic/Meshes/Mesh.dat" ] || fail "Pack Mesh wrote no pack into the game folder"
still_playing pack
log_count "Message \""
before=$counted
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 9 2)" 40135 "$(menu_row 9 2)"
wait_for_count "Message \"" "$before"
still_playing unpack

# Custom music: the folder's chooser cancelled, custom music on, shuffled, its track shown, and off.
menu_dialog "Select Music Folder" "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 10 2)" 40149 "$(menu_row 10 2)"
shot music_folder
close_dialog Cancel
still_playing music_folder_cancel
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 13 2)" 40152 "$(menu_row 10 2)"
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 11 2)" 40150 "$(menu_row 10 2)"
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 12 2)" 40151 "$(menu_row 10 2)"
menu_command "$MENU_SETTINGS" "$SUBMENU_ITEM_X" "$(menu_row 13 2)" 40152 "$(menu_row 10 2)"
still_playing custom_music

# ---- File, Exit
menu_command "$MENU_FILE" "$MENU_ITEM_X" "$(menu_row 4 1)" 40006
expect_clean_exit "File, Exit"
# A fresh install's start notes the packs it has yet to build; from the index menu on, nothing may fail.
# Messages on the screen (the offline world table's) are the player's news, not failures of the program.
if sed -n '/Enter Index::Main/,$p' "$log" | grep "FAILED" | grep -v "Message \""; then fail "the tour logged a failure"; fi
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the tour logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then cp "$work"/[0-9]*.png "$ZORUN_E2E_SHOT"/ 2>/dev/null; fi
echo "e2e menu tour: $step steps passed"

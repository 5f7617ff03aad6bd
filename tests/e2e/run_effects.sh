#!/bin/bash
# The 3-D effects in the real program, paused, with the developer keys: on the mirror level 18, over its
# mirror, the screen is taken with the reflection shown and hidden (Ctrl+R); then among its structures with
# the stencil shadows off, on and off again (F3) and the ship plain, chrome and plain again (F5).
# Each switch must change the picture the way its effect does. The PAUSED text wanders from frame to frame:
# pictures with nothing switched measure what it moves, and an effect must clearly do more.
E2E_NAME="e2e effects"
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

# A picture of a frame drawn after the step the log last showed. The step is logged while its frame is
# made, and on a loaded machine that frame reaches the screen later: the PAUSED text moves in every frame,
# so each picture unlike the one before is a later frame, and the third such change is a frame made after
# the step even where the screen lagged a frame behind when the step was logged.
# The pictures are plain PPM, cheap to write and to compare byte for byte on a starved machine.
shot() {
  local deadline=$((SECONDS + 20 * patience)) frames
  import -window root "$work/$1.ppm" || fail "screenshot failed"
  for ((frames = 0; frames < 3; )); do
    [ $SECONDS -lt $deadline ] || fail "no new frame reached the screen for the picture $1"
    mv "$work/$1.ppm" "$work/$1.seen.ppm"
    import -window root "$work/$1.ppm" || fail "screenshot failed"
    cmp -s "$work/$1.seen.ppm" "$work/$1.ppm" || frames=$((frames + 1))
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before the picture $1"
  done
}
# Parts in ten thousand of the screen's pixels more than 1.5% darker in picture $2 than in picture $1.
darker() {
  convert "$work/$1.ppm" "$work/$2.ppm" -compose minus_src -composite -colorspace gray -threshold 1.5% \
    -format '%[fx:int(10000*mean)]' info:
}
brighter() { darker "$2" "$1"; }
# The darker of the pictures, pixel by pixel, into the last name: what is darker than all of them was not
# the wandering text, which has to sit on the same pixel in every one of them to survive.
darkest() { combine darken "$@"; }
# The lighter of the pictures, pixel by pixel, into the last name: what is darker in it is darker in every
# one of them, so the wandering text's dark rim, on other pixels in each, does not survive.
lightest() { combine lighten "$@"; }
combine() {
  local how="$1" args=("$work/$2.ppm")
  shift 2
  while [ $# -gt 1 ]; do args+=("$work/$1.ppm" -compose "$how" -composite); shift; done
  convert "${args[@]}" "$work/$1.ppm"
}

start_real_game
press_until "ships kept whole" Control_L+c # no death in the way
# The level's zone line is logged once its fly-in has handed the ship to the pilot.
jump_to_level 18 12
wait_for_log "Zone: SECTOR 18"
# Page Up and Page Down scroll with the developer keys, which log where a scroll stops: in short steps
# to the mirror (y 190 to 210 on this level), until it lies whole under the ships. A frame scrolls at
# most 10, so a tap seen by a frame or two cannot step over the 25 wide window; each tap waits for
# its line. A starved game's frames are long: a tap that fell between two frames is held twice as long,
# and later taps keep that hold, or each would be lost and waited out again while the level flies on.
# A tap that stepped over the window halves it.
scrolled() { log_last_word "developer scroll to"; at="${word%%.*}"; }
tap_hold=0.05
scroll_tap() {
  local before
  log_count "developer scroll to"
  before=$counted
  for _ in 1 2 3 4 5 6; do
    xdotool keydown "$1" sleep "$tap_hold" keyup "$1"
    poll_count "developer scroll to" "$before" 3 && return 0
    tap_hold=$(awk -v h="$tap_hold" 'BEGIN { h *= 2; print (h > 1.6 ? 1.6 : h) }')
  done
  fail "$1 never scrolled"
}
last_key=""
for _ in $(seq 1 60); do
  scrolled
  if [ "${at:-0}" -lt 185 ]; then key=Prior
  elif [ "$at" -gt 210 ]; then key=Next
  else break
  fi
  [ -n "$last_key" ] && [ "$key" != "$last_key" ] && tap_hold=$(awk -v h="$tap_hold" 'BEGIN { h /= 2; print (h < 0.05 ? 0.05 : h) }')
  last_key=$key
  scroll_tap "$key"
done
scrolled
[ "${at:-0}" -ge 185 ] && [ "$at" -le 210 ] || fail "the developer scroll did not stop over the mirror (at ${at:-0})"
log_has "the mirror comes into view at -10.0 190.0" || fail "the mirror was not reported on screen"
press_until "PAUSE on" p
shot paused_a
shot paused_b
moved=$(($(darker paused_a paused_b) + $(brighter paused_a paused_b))) # what the PAUSED text moves
shot mirror
press_until "reflections off" Control_L+r
shot no_mirror
press_until "reflections on" Control_L+r
mirror_changed=$(($(darker no_mirror mirror) + $(brighter no_mirror mirror)))
shot still_a
shot still_b
shot still_c
darkest still_a still_b still_ab
noise=$(darker still_ab still_c)
# The switch's message would darken the picture too: each picture waits for the program to log that the
# message has left the screen (its time runs slower than the clock's on a starved machine).
message_gone() {
  log_count "Message gone"
  wait_for_count "Message gone" "$counted" 30
}
press_until 'Message "SHADOWS ON' F3
message_gone
shot shadows
press_until 'Message "SHADOWS OFF' F3
message_gone
shot no_shadows
darkest still_c no_shadows shadows_off
shadow_dark=$(darker shadows_off shadows)
press_until "COMMAND 40148" F5 # no message: the ship itself shows it
shot chrome_a
shot chrome_b
shot chrome_c
press_until "COMMAND 40148" F5
shot plain
shot plain_again
shot plain_c
shot plain_d
shot plain_e
# The ship is small and the wandering text is not: what counts is darker in each of three chrome pictures
# than in each of three plain ones. The same measure between two sets of plain pictures is the noise it
# must clearly beat (a text still fading out after the pause on a starved machine, say).
darkest no_shadows plain plain_again chrome_off
lightest chrome_a chrome_b chrome_c chrome
chrome_dark=$(darker chrome_off chrome)
lightest plain_c plain_d plain_e plain_late
noise3=$(darker chrome_off plain_late)
if [ -n "${ZORUN_E2E_SHOT:-}" ]; then
  for f in "$work"/*.ppm; do convert "$f" "$ZORUN_E2E_SHOT/$(basename "$f" .ppm).png"; done
fi
quit

echo "parts in ten thousand of the screen: still $noise, against three $noise3 (two pictures $moved), shadows darker $shadow_dark, chrome darker $chrome_dark, mirror $mirror_changed"
# Shadows only darken; the white ship turns to darker chrome.
[ "$shadow_dark" -ge $((noise + 15)) ] || fail "switching shadows on darkened too little"
[ "$chrome_dark" -ge $((noise3 + 5)) ] || fail "the chrome ship did not change the picture"
[ "$mirror_changed" -ge $((moved + 150)) ] || fail "the reflection changed too little of the picture"
if grep -q "First Error Encountered\|Error Log Overflow" "$work/stderr.txt"; then
  fail "the run logged an error: $(grep -m1 "First Error\|Overflow" "$work/stderr.txt")"
fi
echo "e2e effects: passed"

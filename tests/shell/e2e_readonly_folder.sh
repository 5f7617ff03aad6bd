#!/bin/bash
# An installed game: the program folder belongs to someone else and cannot be written. The game, run by an
# ordinary user, must start, play and save its log, settings, hiscores and packs in that user's data folder
# (~/.local/share/zorun here: no XDG_DATA_HOME), and write nothing to the program folder.
E2E_NAME="e2e read-only folder"
# shellcheck source=../e2e/e2e_lib.sh
. "$(dirname "$0")/../e2e/e2e_lib.sh"

# The read-only copy is made writable again so that it can be removed.
eval "$(declare -f cleanup | sed '1s/cleanup/library_cleanup/')"
cleanup() { chmod -R u+w "$work/install" 2>/dev/null; library_cleanup; }
# A real copy (the library's hard links share their permissions with the build), made read-only.
install="$work/install"
cp -r "$(dirname "$program")" "$install" || fail "cannot copy the program folder"
rm -f "$install/error_log.txt" "$install/Settings.DAT" "$install/Meshes/Mesh.dat" "$install/Textures/Texture.dat" \
  "$install/Colour Maps/Colour_Maps.dat" "$install/Classic/highscore.dat" "$install/Settings.BAK.dat"
chmod -R a-w "$install"
chmod 755 "$work"
home="$work/home"
mkdir -p "$home"
# As root (CI) the game runs as an unprivileged user, whom no permission bit stops; otherwise as ourselves.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user_name=nobody
  id "$user_name" > /dev/null 2>&1 || { useradd --system --no-create-home zorun-e2e && user_name=zorun-e2e; }
  uid=$(id -u "$user_name")
  gid=$(id -g "$user_name")
  chown "$uid:$gid" "$home"
  as_user=(setpriv "--reuid=$uid" "--regid=$gid" --clear-groups)
fi
data="$home/.local/share/zorun"
log="$data/error_log.txt"
listing() { (cd "$install" && find . -printf '%p %s %T@ %m\n' | sort); }
before="$(listing)"

# $1: the home folder the game is given.
start_game_as_user() {
  "${as_user[@]}" env -u XDG_DATA_HOME HOME="$1" "$install/zorun" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  game_pid=$!
  wait_for_game_window
}

start_game_as_user "$home"
wait_for_menu
grep -q "the program folder cannot be written: the log, settings, hiscores and packs are kept in $data" "$log" ||
  fail "the log does not name the user's data folder"
# The first game of a new player is the training level: a little of it is played.
press_until "NEW GAME level" Return
wait_for_game_start
for key in Left Up Right Down; do press "$key"; done
kill -0 "$game_pid" 2>/dev/null || fail "the program ended during play"
[ -n "${ZORUN_E2E_SHOT:-}" ] && import -window root "$ZORUN_E2E_SHOT"
quit

for f in error_log.txt Settings.DAT Classic/highscore.dat Meshes/Mesh.dat Textures/Texture.dat; do
  [ -s "$data/$f" ] || fail "$f is not in the user's data folder"
done
[ "$(stat -c %u "$data/Settings.DAT")" = "$(stat -c %u "$home")" ] || fail "the settings belong to another user"
[ "$(listing)" = "$before" ] || fail "the program folder changed: $(diff <(echo "$before") <(listing) | head -5)"
grep -q "FAILED" <(grep -v "File_Exists\|Load() FAILED\|NOT FOUND" "$log") && fail "a FAILED line in the log"

# The second start finds its settings and packs there and still writes nothing beside the program.
mv "$log" "$work/first_log.txt"
start_game_as_user "$home"
wait_for_menu
grep -q "R3AVuzi.File_Exists Settings.DAT FAILED" "$log" && fail "the saved settings were not found"
quit
[ "$(listing)" = "$before" ] || fail "the program folder changed on the second start"

# With no folder to write in (a home under a plain file), the game plays all the same, saves nothing and
# says so; without a log file its lines go to stderr.
touch "$work/not_a_folder"
log="$work/stderr.txt"
start_game_as_user "$work/not_a_folder/home"
wait_for_log "Notice to the player: Nothing is saved this run" 30
wait_for_log "SCREEN index" 60
# The index plays on and takes keys (with no log file the method traces that mark the menu are not
# written, but its cursor's lines are).
find_window && point_at_window
press_until "INDEX line" Down
kill -0 "$game_pid" 2>/dev/null || fail "the program ended with nowhere to save"
quit
[ "$(listing)" = "$before" ] || fail "the program folder changed with nowhere to save"
echo "e2e read-only folder: passed"

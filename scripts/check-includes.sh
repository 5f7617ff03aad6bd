#!/usr/bin/env bash
# Fails on any include that runs up the folder graph. Each folder may include itself and the folders
# listed beside it below; an include without a folder ("x.h") is its own folder's.
#
#   app                              the program: composes every module
#    ^
#   player world frontend effects    the game (they may include each other)
#    ^
#   graphics                         the renderer
#    ^
#   sound                            the sound system
#    ^
#   shell                            framework, log, settings, lists, the game-state readers
#    ^
#   platform                         the only code that includes libraries
#
# tools/ (the data generator and the review sheets) sits on the whole game but never on tests/ or bench/,
# which may include anything. There are no exceptions: a lower folder that needs a game fact reads it
# through a reader in shell/game_state.h.
#
#   scripts/check-includes.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

game="player world frontend effects"
declare -A allowed=(
  [platform]="platform"
  [shell]="shell platform"
  [sound]="sound shell platform"
  [graphics]="graphics sound shell platform"
  [player]="$game graphics sound shell platform"
  [world]="$game graphics sound shell platform"
  [frontend]="$game graphics sound shell platform"
  [effects]="$game graphics sound shell platform"
  [app]="app $game graphics sound shell platform"
  [tools]="tools app $game graphics sound shell platform"
)

bad=0
checked=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target="${rest#*:}"
    if [[ "$target" == *\"* ]]; then
      target="${target#*\"}"
      target="${target%%\"*}"
      case "$target" in */*) to="${target%%/*}" ;; *) to="$folder" ;; esac
    else
      # <folder/x.h> is judged like "folder/x.h"; library headers are platform's business, not this check's.
      target="${target#*<}"
      target="${target%%>*}"
      to="${target%%/*}"
      [ "$to" != "$target" ] && [ -d "$to" ] && [ "$to" != build ] || continue
    fi
    checked=$((checked + 1))
    if [[ " ${allowed[$folder]} " != *" $to "* ]]; then
      echo "$file:$line: $folder/ may not include $target (it may include: ${allowed[$folder]})"
      bad=$((bad + 1))
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$folder" || true)
done

# A folder missing from the table would go unchecked.
for dir in */; do
  dir="${dir%/}"
  case "$dir" in tests | bench | build | data | cmake | scripts) continue ;; esac
  if [ -z "${allowed[$dir]+x}" ] && [ -n "$(find "$dir" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
    echo "check-includes: $dir/ holds sources but has no place in the folder graph"
    bad=$((bad + 1))
  fi
done

if [ "$bad" -ne 0 ]; then
  echo "check-includes: $bad include(s) run up the folder graph"
  exit 1
fi
echo "check-includes: $checked includes, all one-way"

#!/usr/bin/env bash
# Fails when a line changed since BASE is not formatted as .clang-format says. Only the changed lines
# are judged, so files nobody touched never fail the check, however they are laid out.
#
#   scripts/check-format.sh [BASE]
#
# BASE defaults to $ZORUN_FORMAT_BASE, else the point where this branch left main (origin/main,
# then main). With no base to compare against (a fresh clone of main, no git), it says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v git-clang-format > /dev/null || ! git rev-parse --git-dir > /dev/null 2>&1; then
  echo "check-format: git or git-clang-format missing, skipped"
  exit 0
fi

base="${1:-${ZORUN_FORMAT_BASE:-}}"
if [ -z "$base" ]; then
  for candidate in origin/main main; do
    if git rev-parse --verify -q "$candidate^{commit}" > /dev/null; then
      base="$(git merge-base HEAD "$candidate" || true)"
      [ -n "$base" ] && break
    fi
  done
fi
if [ -z "$base" ]; then
  echo "check-format: no base commit to compare with, skipped"
  exit 0
fi

# Compares the working tree (commits since the base and uncommitted edits alike) with the base. Some
# versions of git clang-format exit 0 even when they print changes, so the printed diff decides.
extensions=c,cc,cpp,h,hpp
status=0
diff="$(git clang-format --quiet --diff --extensions "$extensions" "$base" -- . 2>&1)" || status=$?
if ! grep -q '^diff --git' <<< "$diff"; then
  if [ "$status" -ne 0 ]; then
    echo "check-format: git clang-format failed: $diff" >&2
    exit 1
  fi
  echo "check-format: lines changed since $(git rev-parse --short "$base") are formatted"
  exit 0
fi
echo "check-format: lines changed since $(git rev-parse --short "$base") need clang-format:" >&2
echo "$diff" >&2
echo "check-format: fix with: git clang-format $base" >&2
exit 1

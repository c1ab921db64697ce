#!/usr/bin/env bash
# make-media reports its progress: how much is already made, a line as each lesson starts
# ("lesson N of M") and a count as each one ends, so that a first run is never silent.
set -euo pipefail
make_media=${1:?usage: make_media_progress.sh MAKE_MEDIA}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'P1\t1\t-\t第一课\nP2\t1\t-\t第二课\n' > "$work/list.tsv"

expect() { # output line...
  local output=$1
  shift
  for line in "$@"; do
    grep -qxF "$line" <<< "$output" || { printf 'missing "%s" in:\n%s\n' "$line" "$output" >&2; exit 1; }
  done
}

first=$("$make_media" "$work/media" "$work/list.tsv" --jobs 1)
expect "$first" "make-media: 2 lessons, 0 already made, 2 to make" \
  "make-media: lesson 1 of 2: P1 (1 s)" "make-media: lesson 2 of 2: P2 (1 s)"
grep -q '^make-media: 2 of 2 done' <<< "$first" || { echo "no final count in: $first" >&2; exit 1; }

again=$("$make_media" "$work/media" "$work/list.tsv" --jobs 1)
expect "$again" "make-media: 2 lessons, 2 already made, 0 to make"

#!/usr/bin/env bash
# Makes the release of the commit checked out again, with tools/release.sh
# --no-test, in a clone of its own in another folder (its name of another
# length) and at another time, and checks that every file comes out byte for
# byte as in OUT, a release made before from this tree.
# Usage: tools/check-reproducible.sh OUT
set -euo pipefail
[ $# = 1 ] || { echo "usage: tools/check-reproducible.sh OUT" >&2; exit 2; }
first=$(realpath "$1")
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git clone --quiet --no-checkout . "$work/another-clone"
git -C "$work/another-clone" checkout --quiet --detach "$(git rev-parse HEAD)"
sleep 2
"$work/another-clone/tools/release.sh" --no-test "$work/second" >"$work/release.log" 2>&1 ||
    { cat "$work/release.log" >&2; exit 1; }
if diff "$first/SHA256SUMS" "$work/second/SHA256SUMS"; then
    echo "reproducible: passed, $(grep -c '' "$first/SHA256SUMS") files the same"
else
    echo "reproducible: the files marked above differ" >&2
    exit 1
fi

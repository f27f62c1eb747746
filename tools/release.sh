#!/usr/bin/env bash
# Makes the release of the commit checked out, into the folder OUT: for each
# Linux processor a .tar.gz and a .deb, the 64-bit and 32-bit Windows zips,
# the source archive, and last SHA256SUMS over them all. Each platform is
# built with its preset in build/release/PRESET and packed by CPack; then the
# programs are taken out of the package, put in the build's place, and every
# test runs on them (natively, under qemu-user or under Wine), so that what
# is packed is byte for byte what passed. A platform's files go into OUT once
# they passed, SHA256SUMS once all did.
# Usage: tools/release.sh [--no-test] OUT
#   --no-test  packs the same bytes without testing them: a quick second
#              build to compare with.
set -euo pipefail
test=yes
if [ "${1:-}" = --no-test ]; then test=no; shift; fi
[ $# = 1 ] || { echo "usage: tools/release.sh [--no-test] OUT" >&2; exit 2; }
fail() { echo "release: $*" >&2; exit 1; }
mkdir -p "$1"
out=$(realpath "$1")
cd "$(dirname "$0")/.."

# Refused before anything is built.
[ -z "$(git status --porcelain)" ] || fail "the tree has uncommitted changes; commit or stash them"
[ -z "$(ls -A "$out")" ] || fail "$out is not empty"
version=$(sed -n '1s/^errfold-vestorkal (\([0-9]*\.[0-9]*\.[0-9]*\)) .*/\1/p' packaging/changelog)
[ -n "$version" ] || fail "packaging/changelog does not start with errfold-vestorkal (X.Y.Z)"
for tag in $(git tag --points-at HEAD --list 'v*'); do
    [ "$tag" = "v$version" ] || fail "the tag $tag is checked out, but packaging/changelog says $version"
done
name=errfold-vestorkal_$version

# The bytes depend on the commit alone: its time stamps every file packed,
# and the umask and locale are Debian's package builder's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The 32-bit Windows programs are tested under 32-bit Wine, which runs only
# where the kernel runs i386 programs and Debian's wine32 is installed.
# Elsewhere their zip is left out (by --no-test too, so that both give the
# same files), and the summary says so.
win32=$(tools/kernel-runs-i386.sh)
if [ "$win32" = yes ] && ! dpkg-query -W -f '${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed'; then
    win32="no: 32-bit Wine (wine32:i386) is not installed"
fi
notes=()

step() { printf '\n=== release: %s (at %d s)\n' "$*" "$SECONDS"; }

# Builds, packs and tests one preset; its packages go into OUT.
release_preset() { # PRESET
    local preset=$1 build=build/release/$1 packages=$stage/$1 program
    step "$preset"
    rm -rf "$build"
    cmake --preset "$preset" -B "$build" -DBUILD_TESTING=$([ $test = yes ] && echo ON || echo OFF)
    CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --build "$build"
    local suffix='' unpacked
    [ -f "$build/errfold/errfold.exe" ] && suffix=.exe
    # The hardening of the programs as linked, while they still have the
    # symbols that tell whether the exception runtime is in.
    if [ -z "$suffix" ] && [ $test = yes ]; then
        if grep -q '^HAVE_STATIC_PIE:INTERNAL=1$' "$build/CMakeCache.txt"; then
            tools/check-elf.sh "$build/errfold/errfold" "$build/vestorkal/vestorkal"
        else
            notes+=("$preset: static programs at a fixed address (no static PIE start files)")
        fi
    fi
    (cd "$build" && cpack -B "$packages" >/dev/null)
    rm -rf "$packages/_CPack_Packages"
    if [ -n "$suffix" ]; then
        (cd "$packages" && cmake -E tar xf ./*.zip)
        unpacked=$(echo "$packages"/*/)
    else
        tar -xzf "$packages"/*.tar.gz -C "$packages"
        unpacked=$(echo "$packages"/*/)bin/
    fi
    for program in errfold vestorkal; do
        cp "$unpacked$program$suffix" "$build/$program/$program$suffix"
    done
    rm -rf "${unpacked%bin/}"
    if [ $test = yes ]; then
        CTEST_PARALLEL_LEVEL=$(parallel_tests "$preset") \
            ctest --test-dir "$build" --output-on-failure --no-tests=error
        if [ -n "$suffix" ]; then
            tools/check-windows-zip.sh "$build" "$packages"/*.zip
        else
            tools/check-packages.sh "$packages"/*.deb "$packages"/*.tar.gz
        fi
    fi
    mv "$packages"/* "$out"/
}
# The suite runs in parallel for the builds for other processors, whose
# every case qemu slows; one case at a time for the native and Windows
# builds, as CI has always run them.
parallel_tests() { case $1 in linux-*) nproc ;; *) echo 1 ;; esac; }

for preset in default linux-x86 linux-arm64 linux-armhf linux-ppc64el linux-s390x linux-riscv64 windows; do
    release_preset $preset
done
if [ "$win32" = yes ]; then
    release_preset windows-x86
else
    notes+=("windows-x86: the win32 zip is left out, untested: ${win32#no: }")
fi

step "source archive"
git archive --prefix="${name}_source/" -o "$stage/${name}_source.tar.gz" HEAD
if [ $test = yes ]; then
    # It builds on its own, with no git around it, and its programs run.
    tar -xzf "$stage/${name}_source.tar.gz" -C "$stage"
    (cd "$stage/${name}_source" && cmake --preset default -DBUILD_TESTING=OFF >/dev/null &&
        CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --build --preset demo)
fi
mv "$stage/${name}_source.tar.gz" "$out"/

(cd "$out" && sha256sum -- * >"$stage/SHA256SUMS" && mv "$stage/SHA256SUMS" .)
step "done: $out"
ls -l "$out"
[ $test = yes ] || notes+=("--no-test: packed, not tested")
for note in "${notes[@]}"; do echo "release: $note"; done

#!/usr/bin/env bash
# Checks a Linux build's .deb and .tar.gz: lintian has nothing to say of the
# .deb, the .tar.gz unpacks into one folder named as the file, with the
# license and the README at its top and the lintian override left out, and
# both hold the same programs and the editor files as they were tested.
# Usage: tools/check-packages.sh DEB TGZ
set -euo pipefail
deb=$(realpath "$1") tgz=$(realpath "$2")
cd "$(dirname "$0")/.."
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "${tgz##*/}: $*" >&2; exit 1; }

# Everything lintian has to say, down to the pedantic and informational
# tags; the overrides the package ships are in force. CI runs as root, which
# lintian remarks on.
findings=$(lintian --display-info --display-experimental --pedantic "$deb" 2>&1 |
    grep -v 'running with root privileges is not recommended') || true
[ -z "$findings" ] || { echo "lintian: $findings" >&2; exit 1; }
echo "lintian: nothing to report on ${deb##*/}"

dpkg-deb -x "$deb" "$stage/deb"
tar -xzf "$tgz" -C "$stage"
top=$(basename "$tgz" .tar.gz)
[ "$(cd "$stage" && echo *)" = "deb $top" ] || fail "does not unpack into the one folder $top"
tgz_root=$stage/$top
for file in LICENSE README.md bin/errfold bin/vestorkal share/man/man1/errfold.1.gz \
    share/man/man1/vestorkal.1.gz share/doc/errfold-vestorkal/changelog.gz; do
    [ -f "$tgz_root/$file" ] || fail "holds no $file"
done
cmp LICENSE "$tgz_root/LICENSE"
! find "$tgz_root" | grep -q lintian || fail "holds a lintian override"
for program in errfold vestorkal; do
    cmp "$stage/deb/usr/bin/$program" "$tgz_root/bin/$program" || fail "$program differs from the .deb's"
done
# The editor files are packed as they were tested, byte for byte.
editor_files=(errfold/editors/compiler/errfold.vim share/vim/vimfiles/compiler/errfold.vim
    errfold/editors/compiler/errfold.vim share/nvim/site/compiler/errfold.vim
    errfold/editors/errfold.el share/emacs/site-lisp/errfold.el
    errfold/editors/errfold-matcher.json share/errfold/errfold-matcher.json)
for root in "$stage/deb/usr" "$tgz_root"; do
    for ((i = 0; i < ${#editor_files[@]}; i += 2)); do
        cmp "${editor_files[i]}" "$root/${editor_files[i + 1]}" ||
            fail "the editor files in ${root#"$stage"/} differ from the tested ones"
    done
done
echo "packages: passed (${deb##*/}, ${tgz##*/})"

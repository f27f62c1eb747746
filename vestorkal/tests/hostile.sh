#!/usr/bin/env bash
# Hostile input for vestorkal: a 100 MB name run under a small memory limit,
# a reference that arrives byte by byte, standard output closed or failing
# at its close (made to, by strace), and maps that are gone or cannot be
# read. Usage: hostile.sh PROGRAM [RUNNER...]; PROGRAM is an absolute path,
# RUNNER (an emulator, for instance) is put in front of it. Not for sanitizer
# builds, which need far more address space than the limit; an emulator does
# too, so under one that case is skipped.
set -u
program=$1
shift
run=("$@" "$program")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" && mkdir mapy || exit 1
printf 'map\n' >mapy/abc.map
ln -s gone.map mapy/dangling.map
passed=0 failed=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $name"; fi
}
missing=$'VesTorkal...Neexistuj\xc3\xadc\xc3\xad mapa.'
wrong_name=$'Vestorkal...Chybn\xc4\x9b zadan\xc3\xa9 jm\xc3\xa9no mapy.'
write_error=$'VesTorkal...Chyba p\xc5\x99i z\xc3\xa1pisu v\xc3\xbdstupu.'

if [ $# = 0 ]; then
    { printf '{'; head -c 100000000 /dev/zero | tr '\0' n; printf '}'; } |
        (ulimit -v 16384 && "$program") >out 2>err
    status=$?
    check long-name-small-memory [ $status = 1 ] && check long-name-message [ "$(cat err)" = "$missing" ]
else
    echo "SKIP long-name-small-memory: $1 needs more than the 16 MiB of address space itself"
fi

perl -e '$| = 1; for (split //, " \t{ abc}\n{x}") { print; select(undef, undef, undef, 0.01) }' |
    "${run[@]}" >out 2>err
status=$?
printf 'map\n\377' >want
check byte-by-byte [ $status = 0 ] && check byte-by-byte-output cmp -s out want

printf '{abc}' | "${run[@]}" >&- 2>err
status=$?
check closed-stdout [ $status = 1 ] && check closed-stdout-message [ "$(cat err)" = "$write_error" ]

# System calls made to fail by strace, one call each, as a system may fail
# them: a read of the reference, a close of standard output that reports a
# lost write, or that a signal interrupted (on Linux the file is closed all
# the same, and nothing is lost), a write that moves nothing, as on a full
# device, to a file and to a pipe, and an interrupted sendfile, which goes on
# and ends. The loader of a shared build, or an emulator, makes calls of its
# own before the program's, so a first traced run counts the calls up to the
# program's first, and only that one is made to fail. A 32-bit program may
# make the call under its 64-bit name (sendfile64). The map goes out by
# sendfile; the program's first write is the end marker.
# SYSCALL|THE PROGRAM'S FIRST|FAULT|STATUS|STDOUT|STDERR[|pipe]
traced() { # STRACE_OPTION...: the program under strace, output into out or, for pipe, through one
    if [ "$into" = pipe ]; then
        printf '{abc}' | timeout 20 strace "$@" "${run[@]}" 2>err | cat >out
        return "${PIPESTATUS[1]}"
    fi
    printf '{abc}' | timeout 20 strace "$@" "${run[@]}" >out 2>err
}
while IFS='|' read -r call first fault want_status want_out want_err into; do
    calls="/^$call(64)?\$" name=$call-$fault${into:+-$into}
    traced -o calls -e trace="$calls"
    nth=$(awk -v call="$call" -v first="$first" '{ sub("^" call "64\\(", call "(") }
        index($0, call "(") == 1 { n++ } index($0, first) == 1 { print n; exit }' calls)
    check "$name-traced" [ -n "$nth" ]
    traced -o /dev/null -e trace="$calls" -e inject="$calls:$fault:when=${nth:-1}"
    status=$?
    printf %b "$want_out" >want
    check "$name-status" [ $status = "$want_status" ]
    check "$name-output" cmp -s out want
    check "$name-message" [ "$(cat err)" = "$want_err" ]
done <<EOF
read|read(0,|error=EIO|1||$wrong_name
close|close(1)|error=EIO|1|map\\n\\377|$write_error
close|close(1)|error=EINTR|0|map\\n\\377|
write|write(1,|retval=0|1|map\\n|$write_error
write|write(1,|retval=0|1|map\\n|$write_error|pipe
sendfile|sendfile(1,|error=EINTR|0|map\\n\\377|
EOF

printf '{dangling}' | "${run[@]}" >out 2>err
status=$?
check map-gone [ $status = 1 ] && check map-gone-message [ "$(cat err)" = "$missing" ] &&
    check map-gone-no-output [ ! -s out ]

echo "vestorkal hostile input: $passed passed, $failed failed"
[ "$failed" = 0 ]

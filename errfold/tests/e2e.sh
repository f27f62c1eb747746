#!/usr/bin/env bash
# End-to-end cases for errfold: exact stdout, stderr and exit status of the
# built program, for each case of cases.txt and for failing standard streams.
# Usage: e2e.sh PROGRAM posix|windows [RUNNER...]; RUNNER (an emulator, for
# instance) is put in front of PROGRAM. A Windows build writes through
# text-mode streams, so every LF it writes leaves as CR LF.
set -u
. "$(dirname "$0")/../../cmake/wine-crash.sh" "$0" "$@"
program=$1 platform=$2
shift 2
run=("$@" "$program")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0

as_written() { if [ "$platform" = windows ]; then LC_ALL=C sed -z 's/\n/\r\n/g'; else cat; fi; }

usage='usage: errfold [--format=NAME] < input > output\n       errfold [--format=NAME] [--] command [argument ...]\nNAME is gnu, github, gitlab or sarif; without it, one line a report'
sarif_opening='{"version":"2.1.0","$schema":"https://json.schemastore.org/sarif-2.1.0.json","runs":[{"tool":{"driver":{"name":"errfold","informationUri":"man:errfold(1)","semanticVersion":"'${PACKAGE_VERSION:-}'","rules":[{"id":"error","name":"BuildError","shortDescription":{"text":"An error the build reported."},"fullDescription":{"text":"An error report of the build, read from its output by errfold."},"help":{"text":"The build reported an error here; its message says what to change."},"defaultConfiguration":{"level":"error"}}]}},"columnKind":"unicodeCodePoints","results":['
# The shorthands of the tables, then printf %b escapes.
shorthands() {
    local s=$1 run
    s=${s//\{T\}/$usage}
    s=${s//\{V\}/${PACKAGE_VERSION:-}}
    s=${s//\{S\}/$sarif_opening}
    s=${s//\{N\}/'],"invocations":[{"executionSuccessful":true,"toolExecutionNotifications":['}
    s=${s//\{H\}/a(b(line 12, column 5) error}
    s=${s//\{R\}/a(b(line 11, column 5) error}
    s=${s//\{C1\}/x := := 3}
    s=${s//\{C2\}/expected an expression}
    while [[ $s =~ \{(.)\*([0-9]+)\} ]]; do
        printf -v run '%*s' "${BASH_REMATCH[2]}" ''
        s=${s/"${BASH_REMATCH[0]}"/${run// /${BASH_REMATCH[1]}}}
    done
    printf '%s' "$s"
}
expand() { printf '%b' "$(shorthands "$1")"; }

verdict() { # NAME STATUS WANT_STATUS
    judged "$1" || return 0
    local ok=1
    [ "$2" = "$3" ] || { echo "  status $2, want $3"; ok=0; }
    cmp -s "$tmp/out" "$tmp/want.out" || { echo "  stdout differs:"; od -c "$tmp/out" | head -5; ok=0; }
    cmp -s "$tmp/err" "$tmp/want.err" || { echo "  stderr differs:"; cat "$tmp/err"; ok=0; }
    if [ $ok = 1 ]; then passed=$((passed + 1)); return; fi
    wine_crashed "$1" "$tmp/out" "$tmp/err" errfold show-args || { failed=$((failed + 1)); echo "FAIL $1"; }
}

# Writes the files named, each in one write into the pipe on standard output
# and only once the reader has taken all of the one before, so that each is
# what one read gets.
in_reads() {
    perl -e 'my $n = pack("L", 0);
        for my $piece (@ARGV) {
            open(my $f, "<", $piece) or die; local $/; syswrite(STDOUT, <$f>);
            for (1 .. 20000) {   # FIONREAD: bytes still in the pipe
                ioctl(STDOUT, 0x541B, $n) or die; last if unpack("L", $n) == 0;
                select(undef, undef, undef, 0.001) } }' "$@"
}

while IFS='|' read -r name status input output only; do
    [[ -z $name || $name == \#* ]] && continue
    [[ -n $only && $only != "$platform" ]] && continue
    form=()
    [[ $name == */* ]] && form=("--format=${name%%/*}")
    expand "$output" | as_written >"$tmp/want.out"
    : >"$tmp/want.err"
    if [[ $input == *'{/}'* ]]; then
        IFS=$'\1' read -ra pieces <<<"${input//'{/}'/$'\1'}"
        files=()
        for i in "${!pieces[@]}"; do files+=("$tmp/in.$i") && expand "${pieces[i]}" >"${files[i]}"; done
        in_reads "${files[@]}" | "${run[@]}" "${form[@]}" >"$tmp/out" 2>"$tmp/err"
        verdict "$name" "${PIPESTATUS[1]}" "$status"
        continue
    fi
    expand "$input" >"$tmp/in"
    "${run[@]}" "${form[@]}" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
    verdict "$name" $? "$status"
done <"$(dirname "$0")/cases.txt"

# errfold running a command: the status, or the signal that ended errfold,
# with what it wrote, in a folder of its own.
# COMMAND...: runs it, and writes its status on descriptor 3 and its process
# number on 4, where open. COMMAND gets neither, so that no process it
# leaves behind holds their readers. Like a shell waiting for a job, it
# outlives an interrupt or a quit sent to its process group.
status_of() {
    exec perl -e 'use POSIX;
        my $pid = fork() // die; if ($pid == 0) { POSIX::close($_) for 3, 4; exec { $ARGV[0] } @ARGV; exit 127 }
        $SIG{INT} = $SIG{QUIT} = "IGNORE";
        POSIX::write(4, "$pid\n", length "$pid\n");
        waitpid($pid, 0); my $status = $? & 127 ? "signal " . ($? & 127) : $? >> 8;
        POSIX::write(3, $status, length $status); POSIX::_exit(0)' -- "$@"
}
# qemu-user says so when the program it runs is ended by a signal that
# dumps core, as errfold is when it ends by the command's SIGQUIT.
emulator_said() { [ ${#run[@]} = 1 ] || sed -i '/^qemu: uncaught target signal/d' "$tmp/err"; }
mkdir -p "$tmp/here/sub" && : >"$tmp/here/build.log" && printf '#!/bin/sh\necho "a(b(line 2, column 1) error"\n' >"$tmp/here/build.sh"
if [ "$platform" = windows ]; then
    # A program that writes its arguments, a batch file that writes a report
    # of its own, and a log with CR LF line ends, a lone CR and a Ctrl-Z.
    cp "$SHOW_ARGS" "$tmp/here/"
    printf '@echo a(b(line %%1, column 5) error\r\n@echo %%2\r\n@echo %%~3\r\n@exit /b 4\r\n' >"$tmp/here/build.cmd"
    printf 'compiling\r\na(b(line 12, column 5) error\r\nx := \r:= 3\r\nexpected an expression\r\r\n\032%s\r\n' \
        'a(b(line 7, column 1) error' x y >"$tmp/here/crlf.log"
fi
while IFS='|' read -r name status input command output error only starter; do
    [[ -z $name || $name == \#* ]] && continue
    [[ -n $only && $only != "$platform" ]] && continue
    expand "$output" | as_written >"$tmp/want.out"
    expand "$error" | as_written >"$tmp/want.err"
    expand "$input" >"$tmp/in"
    eval "words=($(shorthands "$command"))"
    eval "starter=($starter)"
    got=$(cd "$tmp/here" && status_of timeout 20 "${starter[@]}" "${run[@]}" "${words[@]}" 3>&1 <"$tmp/in" 2>"$tmp/err" >"$tmp/out")
    emulator_said
    verdict "$name" "$got" "$status"
done <"$(dirname "$0")/runner-cases.txt"

# The report a command wrote is out as soon as it is complete. Then the
# command is stopped: by a signal sent to errfold alone, which errfold
# passes on, or to the whole process group, as a terminal's Ctrl-C or
# Ctrl-\ is, which errfold outlives to end by the same signal.
when_written() { # SIGNAL TARGET: waits until $tmp/out holds a line, then
    # sends SIGNAL to TARGET, a process group or, given as "pid", errfold
    for _ in $(seq 200); do [ -s "$tmp/out" ] && break; sleep 0.05; done
    if [ "$2" = pid ]; then kill "$1" "$(cat "$tmp/pid")"; else kill "$1" -- "$2"; fi
}
if [ "$platform" = posix ]; then
    expand '{R} {C1} - {C2}\n' >"$tmp/want.out"
    : >"$tmp/want.err"
    set -m # each background job in a process group of its own
    for signal in TERM:143 HUP:129 INT:'signal 2' QUIT:'signal 3' -INT:'signal 2' -QUIT:'signal 3'; do
        : >"$tmp/out"
        status_of "${run[@]}" sh -c 'printf "x\n%s\n%s\n%s\n" "$@"; exec sleep 30' sh \
            "$(expand '{H}')" "$(expand '{C1}')" "$(expand '{C2}')" \
            3>"$tmp/status" 4>"$tmp/pid" >"$tmp/out" 2>"$tmp/err" &
        job=$!
        if [[ $signal == -* ]]; then
            when_written "${signal%%:*}" "-$job"
        else
            when_written "-${signal%%:*}" pid
        fi
        wait "$job"
        emulator_said
        verdict "SIG${signal%%:*} to $([[ $signal == -* ]] && echo the group || echo errfold alone)" "$(cat "$tmp/status")" "${signal#*:}"
    done
    set +m

    # An interrupt or a quit in errfold's first milliseconds reaches the
    # command too, however long its search on PATH takes: a hundred runs,
    # each signalled 0-5 ms after its start, must all end by the signal.
    path=$(printf '/nonexistent/%s:' $(seq 300))$PATH
    got=$(PATH=$path timeout 120 perl -MPOSIX -MTime::HiRes=usleep,time -e '
        my ($late, @ended) = (0);
        for my $i (1 .. 100) {
            my $signal = $i % 2 ? "INT" : "QUIT";
            my $pid = fork // die;
            if ($pid == 0) { setpgid(0, 0); exec @ARGV; exit 127 }
            setpgid($pid, $pid);
            usleep(int(rand(5000)));
            kill $signal, -$pid;
            my $start = time;
            while (waitpid($pid, WNOHANG) == 0) {
                if (time - $start > 2) { $late++; kill "KILL", -$pid; waitpid($pid, 0); last }
                usleep(1000) }
            $ended[$? & 127 ? $? & 127 : 0]++ }
        print "late $late, by SIGINT ", $ended[2] // 0, ", by SIGQUIT ", $ended[3] // 0' \
        -- "${run[@]}" sleep 5 2>/dev/null)
    echo "late 0, by SIGINT 50, by SIGQUIT 50" >"$tmp/want.out"
    echo "$got" >"$tmp/out" && : >"$tmp/err" && : >"$tmp/want.err"
    verdict signals-in-the-first-milliseconds 0 0

    # A terminal's Ctrl-C reaches the command exactly once, whether it runs
    # in errfold's process group or in a session of its own. The command
    # counts the interrupts it gets.
    printf '%s\n' "trap 'n=\$((n + 1))' INT" ': >ready' 'while [ ! -e done ]; do :; done' \
        'exit ${n:-0}' >"$tmp/here/count-interrupts"
    chmod +x "$tmp/here/count-interrupts"
    : >"$tmp/out" && : >"$tmp/want.out"
    for setsid in '' setsid; do
        rm -f "$tmp/here/ready" "$tmp/here/done"
        {
            for _ in $(seq 200); do [ -e "$tmp/here/ready" ] && break; sleep 0.05; done
            printf '\003' && sleep 0.5 && : >"$tmp/here/done" && sleep 3
        } | (cd "$tmp/here" && timeout 20 script -qec "exec ${run[*]} $setsid ./count-interrupts" /dev/null >/dev/null 2>"$tmp/err")
        verdict "ctrl-c-from-a-terminal${setsid:+-to-a-session-of-its-own}" "${PIPESTATUS[1]}" 1
    done

    # A JSON form's document is whole after an interrupt as after the end of
    # the input: the same bytes as the pipe form writes for what was read.
    printf 'x\n%s\n%s\n%s\n' "$(expand '{H}')" "$(expand '{C1}')" "$(expand '{C2}')" |
        "${run[@]}" --format=sarif >"$tmp/want.out"
    for signal in TERM:143 -INT:'signal 2'; do
        : >"$tmp/out"
        set -m
        status_of "${run[@]}" --format=sarif sh -c 'printf "x\n%s\n%s\n%s\n" "$@"; exec sleep 30' sh \
            "$(expand '{H}')" "$(expand '{C1}')" "$(expand '{C2}')" \
            3>"$tmp/status" 4>"$tmp/pid" >"$tmp/out" 2>"$tmp/err" &
        job=$!
        set +m
        for _ in $(seq 200); do grep -q ruleId "$tmp/out" && break; sleep 0.05; done
        if [[ $signal == -* ]]; then kill -INT -- "-$job"; else kill -TERM "$(cat "$tmp/pid")"; fi
        wait "$job"
        emulator_said
        verdict "sarif-closed-after-SIG${signal%%:*}" "$(cat "$tmp/status")" "${signal#*:}"
    done

    # A failed write ends errfold's reading: the command meets a closed
    # pipe, and errfold reports once it has ended.
    expand '{H}\n{C1}\n{C2}\n' >"$tmp/in"
    : >"$tmp/want.out"
    printf 'errfold: write error: No space left on device\n' >"$tmp/want.err"
    got=$(status_of timeout 20 "${run[@]}" sh -c 'cat; exec yes' 3>&1 <"$tmp/in" 2>"$tmp/err" >/dev/full)
    : >"$tmp/out" && verdict command-output-full "$got" 125

    # The shipped log, as it is and with CR LF line ends: what the pipe
    # form writes, and the command's status.
    log=$(dirname "$0")/../../examples/build.log
    sed 's/$/\r/' "$log" >"$tmp/crlf.log"
    : >"$tmp/want.err"
    for log in "$log" "$tmp/crlf.log"; do
        "${run[@]}" <"$log" >"$tmp/want.out"
        got=$(status_of timeout 20 "${run[@]}" cat "$log" 3>&1 2>"$tmp/err" >"$tmp/out")
        verdict "as-the-pipe-form-$(basename "$log")" "$got" 0
    done
fi

# A process the command leaves behind that keeps the pipe full does not
# keep errfold, however slowly its output is read.
if [ "$platform" = posix ]; then
    left_behind=(sh -c 'yes "$0" & sleep 1; exit 3' "$(expand '{H}')")
else
    left_behind=(cmd /c "start /b cmd /c \"for /l %i in (1,0,2) do @echo $(expand '{H}')\" & ping -n 2 127.0.0.1 >nul & exit 3")
fi
status_of timeout 20 "${run[@]}" "${left_behind[@]}" 3>"$tmp/status" 2>"$tmp/err" |
    while read -r _; do :; done
: >"$tmp/out" && : >"$tmp/want.out" && : >"$tmp/want.err"
verdict left-behind-keeping-the-pipe-full "$(cat "$tmp/status")" 3

# Long reports, each one's bytes ones that the form writes at their longest,
# of lengths that differ, so that entries end at all places near the output
# block's end and would run past it if the room a form asks for fell short
# (the sanitized build sees any write past it). A line form writes each
# report's own line; a JSON document holds every entry.
long_report() { # BYTE N
    local line
    line=$(head -c 997 /dev/zero | tr '\0' "$1")
    printf '%s(f(line 3, column 1) error: %s\n%s\n%s\n' "${line:0:940}" "${line:0:20}" \
        "${line:0:$((997 - $2 * 131 % 600))}" "$line"
}
: >"$tmp/want.err"
for form_byte in gnu:x github:% sarif:'\001' gitlab:'\001'; do
    form=${form_byte%%:*}
    : >"$tmp/in" && : >"$tmp/want.out"
    for ((n = 0; n < 40; n++)); do
        long_report "${form_byte#*:}" $n >"$tmp/one"
        cat "$tmp/one" >>"$tmp/in"
        if [ "$form" = gnu ] || [ "$form" = github ]; then
            "${run[@]}" --format="$form" <"$tmp/one" >>"$tmp/want.out"
        fi
    done
    "${run[@]}" --format="$form" <"$tmp/in" >"$tmp/out" 2>"$tmp/err"
    status=$?
    if [ "$form" = sarif ] || [ "$form" = gitlab ]; then
        perl -MJSON::PP -0777 -ne '$d = decode_json($_); $e = ref $d eq "ARRAY" ? $d : $d->{runs}[0]{results};
            print scalar(@$e), " entries\n"' "$tmp/out" >"$tmp/entries" 2>/dev/null
        mv "$tmp/entries" "$tmp/out"
        echo "40 entries" >"$tmp/want.out"
    fi
    verdict "long-entries-$form" $status 0
done

# Failures of standard input and output.
expand '{H}\n{C1}\n{C2}\n' >"$tmp/in"
: >"$tmp/want.out"
: >"$tmp/out"
printf 'errfold: write error: No space left on device\n' | as_written >"$tmp/want.err"
"${run[@]}" <"$tmp/in" 2>"$tmp/err" >/dev/full
verdict dev-full $? 2
for option in --help --version; do
    "${run[@]}" "$option" 2>"$tmp/err" >/dev/full
    verdict "$option-to-dev-full" $? 2
done
# Wine reports a directory as standard input as an invalid argument.
reason=$([ "$platform" = windows ] && echo 'Invalid argument' || echo 'Is a directory')
printf 'errfold: read error: %s\n' "$reason" | as_written >"$tmp/want.err"
"${run[@]}" <"$tmp" >"$tmp/out" 2>"$tmp/err"
verdict directory-input $? 2
"${run[@]}" --format=sarif </dev/null >"$tmp/want.out"
"${run[@]}" --format=sarif <"$tmp" >"$tmp/out" 2>"$tmp/err"
verdict sarif-closed-after-read-error $? 2

# Shell mistakes. An unknown option is refused before anything is read, so
# the input is still all there for the next reader.
expand '{H}\n{C1}\n{C2}\n' >"$tmp/in"
cp "$tmp/in" "$tmp/want.out"
printf '%b\n' "$usage" | as_written >"$tmp/want.err"
for operand in -x --; do
    { "${run[@]}" "$operand" 2>"$tmp/err"; status=$?; cat; } <"$tmp/in" >"$tmp/out"
    verdict "operand '$operand'" $status 2
done
# Output onto its own input is refused with nothing written, whatever the
# file is called; the same device on both sides, or another file opened for
# append, is fine.
printf 'errfold: input file is output file\n' | as_written >"$tmp/want.err"
cp "$tmp/in" "$tmp/out" && ln "$tmp/out" "$tmp/link"
"${run[@]}" <"$tmp/out" >>"$tmp/out" 2>"$tmp/err"
verdict input-is-output-appended $? 2
"${run[@]}" <"$tmp/out" 1<>"$tmp/link" 2>"$tmp/err"
verdict input-is-output-linked $? 2
: >"$tmp/want.err"
"${run[@]}" </dev/null >/dev/null 2>"$tmp/err"
verdict dev-null-both-sides $? 0
expand '{R} {C1} - {C2}\n' | as_written >>"$tmp/want.out"
"${run[@]}" <"$tmp/in" >>"$tmp/out" 2>"$tmp/err"
verdict other-file-appended $? 0
# The guard on a file of 3 GiB, past what a 32-bit offset reaches
# (sparse, so it takes no room): the file keeps its size.
printf 'errfold: input file is output file\n' | as_written >"$tmp/want.err"
truncate -s 3G "$tmp/large" && echo 3221225472 >"$tmp/want.out"
timeout 60 "${run[@]}" <"$tmp/large" >>"$tmp/large" 2>"$tmp/err"
status=$? && stat -c %s "$tmp/large" >"$tmp/out" && rm "$tmp/large"
verdict input-is-output-3gib $status 2

# A write that takes only some of its bytes is followed by one for the rest.
# Under a file size limit of 1 KiB the first takes 1 or 1024 bytes and the
# next is refused, as too large and not as a full disk.
if [ "$platform" = posix ]; then
    for i in $(seq 40); do expand '{H}\n{C1}\n{C2}\n'; done >"$tmp/in"
    printf 'errfold: write error: File too large\n' >"$tmp/want.err"
    for before in 1023 0; do
        head -c "$before" /dev/zero >"$tmp/out"
        { cat "$tmp/out"; "${run[@]}" <"$tmp/in"; } | head -c 1024 >"$tmp/want.out"
        (trap '' XFSZ && ulimit -f 1 && exec "${run[@]}" <"$tmp/in" >>"$tmp/out" 2>"$tmp/err")
        verdict "short-write-after-$before" $? 2
    done
fi

echo "errfold end-to-end ($platform): $passed passed, $failed failed"
[ "$failed" = 0 ] && retry_where_wine_crashed
[ "$failed" = 0 ]

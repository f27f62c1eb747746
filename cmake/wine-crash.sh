# Sourced by the end-to-end scripts, with the script and its arguments, so
# that a case in which Wine crashed in its own code is run once more rather
# than failing a correct build. Wine under load now and then faults in its
# own modules; a crash in the program under test fails as any wrong output.
#
# Wine reports an unhandled exception on the crashed process's standard
# error ("wine: Unhandled page fault on read access to ... at address ..."),
# and its debugger's dump, with the modules and where each is loaded, on
# that process's standard output.
wine_script=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" "${@:2}")
wine_retry=()

# Addresses as numbers (exact below 2^53) for awk, which has no hex input.
wine_hex='function hex(s,  n, i) { s = tolower(s); for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return n }'

# wine_fault OUT ERR: "WHAT at ADDRESS in MODULE" for the exception Wine
# reported in ERR, where MODULE holds the faulting address: by the dump in
# OUT where the program's own process crashed, else by where each of Wine's
# own images is loaded (a service of Wine's, sharing the program's standard
# error, may crash while the program runs); fails where ERR reports none.
wine_fault() {
    local fault module
    fault=$(LC_ALL=C awk "$wine_hex"'
        FNR == NR {
            if (what == "" && match($0, /Unhandled .* at address [0-9A-Fa-f]+/)) {
                what = substr($0, RSTART + 10, RLENGTH - 10)
                at = hex(substr(what, index(what, " at address ") + 12))
            }
            next
        }
        what != "" && module == "" && /^(PE|ELF)[ \t]+[0-9A-Fa-f]+-[0-9A-Fa-f]+[ \t]/ {
            split($2, range, "-")
            if (hex(range[1]) <= at && at < hex(range[2])) module = $NF
        }
        END { if (what == "") exit 1; print what " in " module }' "$2" "$1") || return 1
    module=${fault##* in }
    [ -n "$module" ] || module=$(wine_image "${fault##* at address }") || module="an unknown module"
    echo "${fault% in *} in $module"
}

# wine_image ADDRESS: the library or program of Wine's own whose image holds
# ADDRESS where Wine loads it, at the base it asks for. Programs at the
# default bases, where the program under test is loaded too, are left out.
wine_image() {
    local dir
    for dir in /usr/lib/*/wine/*-windows /usr/lib/wine/*-windows /usr/local/lib/wine/*-windows; do
        [ -d "$dir" ] && objdump -p "$dir"/*.dll "$dir"/*.exe 2>/dev/null
    done | LC_ALL=C awk -v address="${1%% *}" "$wine_hex"'
        / file format pei-/ { name = $1; sub(/:$/, "", name); sub(/.*\//, "", name) }
        /^ImageBase/ { base = hex($2) }
        /^SizeOfImage/ && base != hex("140000000") && base != hex("400000") &&
            base <= hex(address) && hex(address) < base + hex($2) { print name; found = 1; exit }
        END { exit !found }'
}

# judged NAME: whether the case counts in this run. A second run judges only
# the cases in which Wine crashed in the first.
judged() { [ -z "${WINE_RETRY+set}" ] || grep -qxF -- "$1" <<<"$WINE_RETRY"; }

# wine_crashed NAME OUT ERR OUR_MODULE...: for a failed case, says so where
# Wine crashed, and whether in its own code; succeeds where the case is to
# be run once more: a crash in a module of Wine's, in the first run.
wine_crashed() {
    local name=$1 out=$2 err=$3 fault module
    shift 3
    fault=$(wine_fault "$out" "$err") || return 1
    module=${fault##* in }
    if [ "$module" = "an unknown module" ] || printf '%s\n' "$@" | grep -qxF -- "$module"; then
        echo "  a crash under Wine ($fault), not known as Wine's own"
        return 1
    fi
    if [ -n "${WINE_RETRY+set}" ]; then
        echo "  Wine crashed ($fault) in its own code again"
        return 1
    fi
    echo "Wine crashed ($fault) in its own code; retried once: $name"
    wine_retry+=("$name")
}

# retry_where_wine_crashed: at the end of a run, runs the script again for
# the cases in which Wine crashed, and ends with that run's status.
retry_where_wine_crashed() {
    [ ${#wine_retry[@]} = 0 ] && return
    WINE_RETRY=$(printf '%s\n' "${wine_retry[@]}") bash "${wine_script[@]}"
    exit
}

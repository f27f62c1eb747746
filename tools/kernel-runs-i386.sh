#!/usr/bin/env bash
# Says whether the kernel runs i386 programs, as 32-bit Wine needs: "yes",
# or "no: WHY". Some machines of this kind do, others refuse them, so a tiny
# static i386 program is run (built with g++-i686-linux-gnu's C compiler).
# KERNEL_RUNS_I386=yes or no takes the place of its answer, to try either
# path on any machine. Usage: tools/kernel-runs-i386.sh
set -euo pipefail
case ${KERNEL_RUNS_I386:-} in
yes) echo yes; exit ;;
no) echo "no: KERNEL_RUNS_I386=no"; exit ;;
'') ;;
*) echo "KERNEL_RUNS_I386 is '$KERNEL_RUNS_I386', not yes, no or unset" >&2; exit 1 ;;
esac
if [ ! -e /proc/sys/abi/vsyscall32 ]; then
    echo "no: the kernel has no 32-bit x86 support (no /proc/sys/abi/vsyscall32)"
    exit
fi
probe=$(mktemp -d)
trap 'rm -r "$probe"' EXIT
printf 'int main(void) { return 0; }\n' | i686-linux-gnu-gcc -static -x c -o "$probe/i386" -
if why=$("$probe/i386" 2>&1); then
    echo yes
else
    echo "no: the kernel refuses i386 programs (vsyscall32 reads $(cat /proc/sys/abi/vsyscall32): ${why##*: })"
fi

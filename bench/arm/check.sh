#!/usr/bin/env bash
# CI check of our guest instruction counts on the 32-bit target: decode,
# decode plus BGRA and the BGRA step of samples/astronaut.ivf at the C and
# NEON levels, counted under qemu-arm by the insn_count plug-in, against the
# figures stored in bench/arm/expected.txt. The counts are exact from run to
# run; a figure more than QV_ARM_MARGIN percent (default 2) above its stored
# one fails, one that far below passes with a note to lower the stored
# figure. bash bench/arm/check.sh --update rewrites expected.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/arm/lib.sh

margin=${QV_ARM_MARGIN:-2}
expected=bench/arm/expected.txt
sample=samples/astronaut.ivf
arm_install_tools
arm_build_plugin
arm_build_programs

measure() {
    arm_count qv_insn_ours "$1" "$2" "$sample" | awk '{ printf "%.0f\n", $1 / $2 }'
}

if [ "${1:-}" = --update ]; then
    {
        echo "# task level guest-instructions-per-item ($sample, Cortex-A15; bench/arm/check.sh)"
        for task in decode decode-bgra bgra; do
            for level in c neon; do echo "$task $level $(measure "$task" "$level")"; done
        done
    } >"$expected"
    cat "$expected"
    exit 0
fi

passed=0 failed=0
while read -r task level stored; do
    case $task in '#'* | '') continue ;; esac
    figure=$(measure "$task" "$level")
    verdict=$(awk -v f="$figure" -v s="$stored" -v m="$margin" 'BEGIN {
        d = (f / s - 1) * 100
        if (d > m) printf "FAILED: %+.2f%%, over the %s%% margin", d, m
        else if (d < -m) printf "ok, %+.2f%%: lower the stored figure (--update)", d
        else printf "ok, %+.2f%%", d }')
    echo "$task $level: $figure guest instructions per item, stored $stored: $verdict"
    case $verdict in FAILED*) failed=$((failed + 1)) ;; *) passed=$((passed + 1)) ;; esac
done <"$expected"
echo "(guest instructions are a proxy for cost: no cycles or stalls; a NEON instruction counts once)"
echo "armbench: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

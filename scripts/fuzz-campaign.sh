#!/usr/bin/env bash
# Looks for new failures: fuzzes each target for a time, from any seed, on a corpus kept between
# campaigns in build-fuzz/fuzz/campaign/. Unlike scripts/sanitize.sh, whose fixed runs CI
# repeats, what a campaign explores depends on the machine's speed and the seed; it never runs
# in CI. Each distinct failure it finds is kept as fuzz/regressions/open/<target>/<kind>-<hash>.hex,
# the smallest input for each sanitizer summary, with that summary as its comment;
# scripts/sanitize.sh reports it on every run until it is fixed and moved.
#
#   scripts/fuzz-campaign.sh [-m MINUTES] [-s SEED] [-j JOBS] [TARGET...]
#
#   -m  minutes per target (default 10)
#   -s  libFuzzer's seed (default 0: a new one each time)
#   -j  targets fuzzed at once (default: the number of cores)
#   TARGET  any of the targets in scripts/fuzz-setup.sh (default: all)
set -euo pipefail
source "$(dirname "$0")/fuzz-setup.sh"

minutes=10
seed=0
jobs="$(nproc)"
while getopts "m:s:j:" option; do
    case "$option" in
        m) minutes="$OPTARG" ;;
        s) seed="$OPTARG" ;;
        j) jobs="$OPTARG" ;;
        *) sed -n '9,15p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=("${targets[@]}")

build_fuzzers
write_seeds
campaign="$fuzz/campaign"
scratch="$(mktemp -d /dev/shm/orvane-campaign.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

# Fuzzes one target until its time is up, starting it again after each failure it stops at, so
# that one finding does not end the campaign; failures land in the target's artifacts folder.
fuzz_target() {
    local target="$1" here="$campaign/$1"
    # Earlier campaigns' findings are kept already; only this one's are looked at.
    rm -rf "$here/artifacts" "$here/log"
    mkdir -p "$here/corpus" "$here/artifacts"
    fuzz_options "$target" "$here/artifacts"
    local deadline=$((SECONDS + minutes * 60)) round=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        # A fixed seed moves on at each start, or every start would find the same failure.
        "$fuzzbuild/bin/fuzz_$target" "${options[@]}" \
            -seed=$((seed == 0 ? 0 : seed + round)) -max_total_time=$((deadline - SECONDS)) \
            -print_final_stats=1 "$here/corpus" "$fuzz/seeds/$target" >>"$here/log" 2>&1 || true
        round=$((round + 1))
    done
    echo "fuzz-campaign: $target: $(grep -o 'stat::number_of_executed_units: [0-9]*' \
        "$here/log" | awk '{n += $2} END {print n + 0}') inputs in $round runs, corpus of" \
        "$(find "$here/corpus" -type f | wc -l), $(find "$here/artifacts" -type f | wc -l) failures"
}

# The sanitizer's one-line summary of a failure, addresses and process numbers left out, so
# that the same fault found twice reads the same.
summary_of() {
    grep -m1 -E '^SUMMARY: |ERROR: libFuzzer: |broken promise' "$1" |
        sed -E "s/0x[0-9a-f]+//g; s/==[0-9]+== ?//g; s|$root/||g"
}

# Every failure found, replayed alone for its summary; the smallest input of each kept.
keep_findings() {
    local target="$1" artifacts="$campaign/$1/artifacts" open="$root/fuzz/regressions/open/$1"
    declare -A smallest=()
    shopt -s nullglob
    for input in "$artifacts"/*; do
        [ -f "$input" ] || continue
        local log="$scratch/replay.log"
        fuzz_options "$target" "$artifacts"
        "$fuzzbuild/bin/fuzz_$target" "${options[@]}" "$input" >"$log" 2>&1 || true
        local summary
        summary="$(summary_of "$log")"
        [ -n "$summary" ] || summary="$(basename "$input" | cut -d- -f2)"
        if [ -z "${smallest[$summary]:-}" ] ||
            [ "$(stat -c %s "$input")" -lt "$(stat -c %s "${smallest[$summary]}")" ]; then
            smallest[$summary]="$input"
        fi
    done
    shopt -u nullglob
    for summary in "${!smallest[@]}"; do
        local input="${smallest[$summary]}" kind hash
        kind="$(basename "$input" | sed -E "s/^$target-//; s/-.*//")"
        hash="$(sha1sum "$input" | cut -c1-12)"
        mkdir -p "$open"
        {
            echo "# Found by scripts/fuzz-campaign.sh on $(date -u +%Y-%m-%d):"
            echo "# $summary"
            echo "# Say here what it does; move it to fuzz/regressions/$target/ once fixed."
            od -An -v -tx1 <"$input" | tr -d ' \n' | fold -w 60
            echo
        } >"$open/$kind-$hash.hex"
        echo "fuzz-campaign: $target: kept $open/$kind-$hash.hex: $summary"
    done
}

running=0
for target in "${chosen[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    fuzz_target "$target" &
    running=$((running + 1))
done
wait
for target in "${chosen[@]}"; do
    keep_findings "$target"
done

#!/usr/bin/env bash
# The sanitizer builds, as CI runs them: the engine, the batch tool and their tests built by
# clang with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/, the fuzz
# targets into build-fuzz/. Runs the tests (every kept fuzz input among them), reports the open
# findings, then fuzzes each target for a fixed number of inputs from a fixed seed: the same
# commit gives the same verdict on any machine, however fast. Exits non-zero when anything
# fails; a failing input lands in build-fuzz/fuzz/artifacts/ and each target's output in
# build-fuzz/fuzz/logs/. Finding new failures is scripts/fuzz-campaign.sh's work.
#
#   ORVANE_FUZZ_RUNS=0  only replay: build, test and report the open findings
#   ORVANE_BUILD_LOCK   see scripts/fuzz-setup.sh
set -euo pipefail
source "$(dirname "$0")/fuzz-setup.sh"

# Inputs per target, chosen so that each takes about 30 seconds on a two-core machine like the
# development one; a run counts inputs, not seconds, so a slower machine takes longer and finds
# exactly the same.
declare -A runs=(
    [svg_path]=800000
    [placement]=600000
    [file_naming]=1600000
    [mark]=55000
    [photo]=15000
    [metadata]=9500
    [jpeg_lossless]=45000
)
fuzzing="${ORVANE_FUZZ_RUNS:-on}"

started=$SECONDS
elapsed() { echo "sanitize: $1 after $((SECONDS - started)) s"; }

build_tests
build_fuzzers
elapsed "built"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
elapsed "tested"

# The targets write each input to a file in a folder of their own under TMPDIR. Its name has
# the same length on every machine, since what a target does with a path can depend on it.
scratch="$(mktemp -d /tmp/orvane-fuzz.XXXXXXXXXX)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
rm -rf "$fuzz/corpus" "$fuzz/artifacts" "$fuzz/logs"
mkdir -p "$fuzz/artifacts" "$fuzz/logs"

# Findings not fixed yet: reported on every run, without failing it.
shopt -s nullglob
for target in "${targets[@]}"; do
    for input in "$root/fuzz/regressions/open/$target"/*.hex; do
        if "$build/bin/replay_$target" "$input" >>"$fuzz/logs/$target-open.log" 2>&1; then
            echo "sanitize: replay_$target now passes open finding $(basename "$input");" \
                "move it from fuzz/regressions/open/ to fuzz/regressions/$target/"
        else
            echo "sanitize: replay_$target: finding $(basename "$input") is still open"
        fi
    done
done
shopt -u nullglob
if [ "$fuzzing" = 0 ]; then
    exit 0
fi

write_seeds
# Libraries under the photo target size their threads by the cores the process may use, and
# one core or two gave different coverage from the same inputs: every target runs on one core,
# the first this script may use, so that every machine gives it the same.
one_core=$(taskset -pc $$ | sed -E 's/^[^:]*: *([0-9]+).*/\1/')
failed=()
for target in "${targets[@]}"; do
    log="$fuzz/logs/$target.log"
    fuzz_options "$target" "$fuzz/artifacts"
    mkdir -p "$fuzz/corpus/$target"
    # Nothing that varies between machines or runs steers the mutations: no rereading of the
    # corpus folder on a timer, and no values taken from comparisons, where addresses appear.
    if ! taskset -c "$one_core" "$fuzzbuild/bin/fuzz_$target" "${options[@]}" -runs="${runs[$target]}" -seed=1 \
        -reload=0 -use_cmp=0 -print_final_stats=1 \
        "$fuzz/corpus/$target" "$fuzz/seeds/$target" >"$log" 2>&1; then
        echo "sanitize: fuzz_$target found a failure:" >&2
        tail -n 60 "$log" >&2
        echo "sanitize: keep the input as fuzz/regressions/open/$target/<what-it-does>.hex" \
            "(od -An -v -tx1 < INPUT) until it is fixed" >&2
        failed+=("$target")
        continue
    fi
    # What the run explored: the same figures on every machine.
    echo "sanitize: fuzz_$target passed: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" |
        sed -E 's/^#([0-9]+)[[:space:]]+DONE[[:space:]]+cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 inputs, \2 edges, \3 features, corpus of \4/')"
done
elapsed "fuzzed"

echo "sanitize: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
    echo "sanitize: failing fuzz targets: ${failed[*]} (inputs in $fuzz/artifacts)" >&2
    exit 1
fi

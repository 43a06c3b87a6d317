#!/usr/bin/env bash
# The sanitizer build: the engine, the batch tool, their tests and the fuzz targets built by
# clang with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/. Runs the
# tests, replays every kept regression input, then fuzzes each target for a bounded time from
# generated seeds. Exits non-zero when anything fails; crash inputs land in
# build-sanitize/fuzz/artifacts/ and each target's output in build-sanitize/fuzz/logs/.
#
#   ORVANE_FUZZ_SECONDS  fuzzing time per target (default 30; 0 only replays the regressions)
#   ORVANE_FUZZ_SEED     libFuzzer's random seed (default 1, so that a run can be repeated)
#   ORVANE_BUILD_LOCK    a lock file held while configuring and compiling, for machines where
#                        other builds run at the same time
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
seconds="${ORVANE_FUZZ_SECONDS:-30}"
seed="${ORVANE_FUZZ_SEED:-1}"
targets=(svg_path placement file_naming mark photo metadata jpeg_lossless)

"$root/scripts/deps.sh"

locked() {
    if [ -n "${ORVANE_BUILD_LOCK:-}" ]; then
        flock "$ORVANE_BUILD_LOCK" "$@"
    else
        "$@"
    fi
}

started=$SECONDS
elapsed() { echo "sanitize: $1 after $((SECONDS - started)) s"; }

# Every finding stops the process with a stack trace. Leaks of system libraries are listed,
# each with its reason, in the suppression file; nothing of ours is.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"

locked cmake -S "$root" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORVANE_ENGINE_ONLY=ON -DORVANE_FUZZ=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
locked cmake --build "$build" --parallel 2
elapsed "built"

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
elapsed "tested"

fuzz="$build/fuzz"
# The targets write each input to a file; in memory, and gone afterwards even where a crash or
# a timeout left some behind.
scratch="$(mktemp -d /dev/shm/orvane-fuzz.XXXXXX 2>/dev/null || mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
rm -rf "$fuzz/seeds" "$fuzz/regressions" "$fuzz/corpus" "$fuzz/artifacts" "$fuzz/logs"
mkdir -p "$fuzz/artifacts" "$fuzz/logs"
"$build/bin/fuzz_seeds" "$fuzz/seeds" "$root/fuzz/regressions" "$fuzz/regressions"

failed=()
for target in "${targets[@]}"; do
    program="$build/bin/fuzz_$target"
    log="$fuzz/logs/$target.log"
    options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$fuzz/artifacts/$target-")
    # The format's own tokens, where there is a list of them; both photo targets share one.
    dictionary="$root/fuzz/${target/metadata/photo}.dict"
    if [ -f "$dictionary" ]; then
        options+=(-dict="$dictionary")
    fi

    # Inputs that once failed and were fixed: each runs once and must pass.
    shopt -s nullglob
    kept=("$fuzz/regressions/$target"/*)
    open=("$fuzz/regressions/open/$target"/*)
    shopt -u nullglob
    if [ ${#kept[@]} -gt 0 ] && ! "$program" "${options[@]}" "${kept[@]}" >"$log" 2>&1; then
        echo "sanitize: fuzz_$target fails on a kept regression input:" >&2
        tail -n 60 "$log" >&2
        failed+=("$target")
        continue
    fi
    # Findings not fixed yet: reported on every run, without failing it.
    for input in "${open[@]}"; do
        if "$program" "${options[@]}" "$input" >>"$log" 2>&1; then
            echo "sanitize: fuzz_$target now passes open finding $(basename "$input");" \
                "move it from fuzz/regressions/open/ to fuzz/regressions/$target/"
        else
            echo "sanitize: fuzz_$target: finding $(basename "$input") is still open"
        fi
    done

    if [ "$seconds" -gt 0 ]; then
        mkdir -p "$fuzz/corpus/$target"
        if ! "$program" "${options[@]}" -max_total_time="$seconds" -seed="$seed" \
            -print_final_stats=1 "$fuzz/corpus/$target" "$fuzz/seeds/$target" >>"$log" 2>&1; then
            echo "sanitize: fuzz_$target found a failure:" >&2
            tail -n 60 "$log" >&2
            failed+=("$target")
            continue
        fi
    fi
    echo "sanitize: fuzz_$target passed ($(grep -o 'stat::number_of_executed_units: [0-9]*' \
        "$log" | grep -o '[0-9]*$' || echo "${#kept[@]}") inputs)"
done
elapsed "fuzzed"

echo "sanitize: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
    echo "sanitize: failing fuzz targets: ${failed[*]} (inputs in $fuzz/artifacts)" >&2
    exit 1
fi

# Shared by scripts/sanitize.sh and scripts/fuzz-campaign.sh (sourced, not run): the two
# sanitizer builds, the sanitizers' options, and each target's fuzzing options.
#
#   ORVANE_BUILD_LOCK  a lock file held while configuring and compiling, for machines where
#                      other builds run at the same time

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The engine, the batch tool and their tests (every kept fuzz input among them), built by clang
# with AddressSanitizer and UndefinedBehaviorSanitizer.
build="$root/build-sanitize"
# The fuzz targets, their replayers and the seed generator, with coverage feedback and the same
# sanitizers but for the dynamic type check (see CMakeLists.txt).
fuzzbuild="$root/build-fuzz"
fuzz="$fuzzbuild/fuzz"
targets=(svg_path placement file_naming mark photo metadata jpeg_lossless)

# Every finding stops the process with a stack trace. Leaks of system libraries are listed,
# each with its reason, in the suppression file; nothing of ours is.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"

locked() {
    if [ -n "${ORVANE_BUILD_LOCK:-}" ]; then
        flock "$ORVANE_BUILD_LOCK" "$@"
    else
        "$@"
    fi
}

# build_with FOLDER CMAKE-OPTIONS...: configures and builds one of the two with clang.
build_with() {
    local folder="$1"
    shift
    "$root/scripts/deps.sh"
    locked cmake -S "$root" -B "$folder" -G Ninja -Wno-dev \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DORVANE_ENGINE_ONLY=ON -DORVANE_BUILD_BENCH=OFF "$@" >/dev/null
    locked cmake --build "$folder" --parallel 2
}
build_tests() { build_with "$build" -DORVANE_SANITIZE=ON -DORVANE_FUZZ=OFF; }
build_fuzzers() { build_with "$fuzzbuild" -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF; }

# The seeds every run starts from, generated afresh: the same build writes the same bytes.
write_seeds() {
    rm -rf "$fuzz/seeds"
    "$fuzzbuild/bin/fuzz_seeds" "$fuzz/seeds"
}

# Sets `options` to libFuzzer's options for `target` that every run shares: the limits one input
# may take (the replayer's own, so a kept input fails alike both ways), where findings go, and
# the format's tokens where there is a list of them (the photo targets share one).
fuzz_options() {
    local target="$1" artifacts="$2"
    # shellcheck disable=SC2207
    options=($("$fuzzbuild/bin/replay_$target" --limits) -artifact_prefix="$artifacts/$target-")
    local dictionary
    case "$target" in
        photo | metadata | jpeg_lossless) dictionary="$root/fuzz/photo.dict" ;;
        *) dictionary="$root/fuzz/$target.dict" ;;
    esac
    if [ -f "$dictionary" ]; then
        options+=(-dict="$dictionary")
    fi
}

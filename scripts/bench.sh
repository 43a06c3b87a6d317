#!/usr/bin/env bash
# Builds everything, then runs each benchmark in build/bin/ (named bench_*) and prints its figures.
# Benchmarks that compare against other programs run those side by side in the same run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
shopt -s nullglob
benches=("$root"/build/bin/bench_*)
if [ ${#benches[@]} -eq 0 ]; then
    echo "No benchmarks are built yet." >&2
    exit 1
fi
for bench in "${benches[@]}"; do
    echo "== $(basename "$bench")"
    "$bench" "$@"
done

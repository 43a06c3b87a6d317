#!/usr/bin/env bash
# Builds, renders the gallery and refreshes the README's screenshots in docs/ as small
# palette PNGs at 1x.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen "$root/build/bin/orvane-gallery" "$scratch" >/dev/null
mkdir -p "$root/docs"
# gallery shot -> picture in docs/
shots=(
    "setup-chosen:setup"
    "review-free:review"
    "review-grid:review-grid"
    "review-center:review-center"
    "done:done"
    "help-sheet:help"
)
for pair in "${shots[@]}"; do
    shot="${pair%%:*}"
    name="${pair#*:}"
    for scheme in light dark; do
        vips copy "$scratch/$shot-$scheme@1x.png" \
            "$root/docs/$name-$scheme.png[palette,Q=90,compression=9,strip]"
    done
done
ls -l "$root/docs"

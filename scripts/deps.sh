#!/usr/bin/env bash
# Installs every Debian package Orvane needs to build, test, benchmark and run.
# Idempotent: asks apt only for what is missing, and does nothing when all is present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-format
  # engine
  libvips-dev libexiv2-dev libheif-dev
  librsvg2-dev libcairo2-dev libicu-dev nlohmann-json3-dev
  libturbojpeg0-dev libjpeg62-turbo-dev liblcms2-dev zlib1g-dev
  # the worker processes that read untrusted files: their system-call filter
  libseccomp-dev
  # application, and the typeface its look is drawn in
  qt6-base-dev qt6-svg-dev libgl-dev fonts-inter
  # the sanitizer build and fuzzing: clang, its sanitizer and libFuzzer runtimes, and the
  # symbolizer that turns their stack traces into function names and lines
  clang libclang-rt-14-dev llvm
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libimage-exiftool-perl
  libjpeg-turbo-progs libvips-tools librsvg2-bin imagemagick
  xvfb xauth xdotool
  # a private session bus for the desktop portal tests
  dbus-daemon
  # packaging: the .deb's dependencies and the checks of what it installs
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

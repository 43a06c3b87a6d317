#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as an installation sees it:
# the Depends line names the runtime libraries the programs link, every one of those packages
# is installed or installable, the unpacked programs find every library and run, and the
# desktop entry, AppStream metadata, icons and manual page are in place and valid.
# Usage: scripts/check-package.sh BUILD_DIR
# Exit status 77 (a skip) only when a tool it needs is not installed; scripts/deps.sh
# installs them all.
set -euo pipefail

build="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
app_id=io.github.orvane.Orvane

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-query apt-cache ldd desktop-file-validate \
            appstreamcli; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed; scripts/deps.sh installs it."
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package, from what the build folder installs.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/orvane_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one orvane_*.deb, found ${#debs[@]}"
  exit 1
fi
deb="${debs[0]}"
echo "Package: $(basename "$deb")"

for field in Package Version Section Maintainer; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
done
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "the section is not graphics"

# The libraries the programs link, each through its Debian package.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# One package name per line, versions and alternatives' bars removed.
names="$(echo "$depends" | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | sed '/^$/d')"
for lib in libvips42 libexiv2-27 libheif1 librsvg2-2 libqt6widgets6 libqt6gui6 libqt6core6 \
           qt6-qpa-plugins fonts-inter; do
  echo "$names" | grep -qx "$lib" || fail "Depends does not name $lib"
done

# Every dependency group can be met here: one of its packages installed or installable.
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  met=0
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    pkg="$(echo "$alternative" | sed -e 's/(.*)//' -e 's/[[:space:]]//g')"
    if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      met=1
    elif apt-cache policy "$pkg" 2>/dev/null | grep -q 'Candidate: [^(]'; then
      met=1
    fi
  done
  [ "$met" -eq 1 ] || fail "no package of \"$group\" is installed or installable"
done

# Unpacked into a scratch root, as the package would install.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in orvane orvane-stamp; do
  binary="$root/usr/bin/$program"
  if [ ! -x "$binary" ]; then
    fail "usr/bin/$program is missing"
    continue
  fi
  missing="$(ldd "$binary" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "$program does not find: $missing"
done
# The codec modules, loaded by both programs on first need from lib/orvane beside bin.
for module in orvane-codecs.so orvane-heif.so; do
  if [ -f "$root/usr/lib/orvane/$module" ]; then
    missing="$(ldd "$root/usr/lib/orvane/$module" | grep 'not found' || true)"
    [ -z "$missing" ] || fail "$module does not find: $missing"
  else
    fail "usr/lib/orvane/$module is missing"
  fi
done
if [ -x "$root/usr/bin/orvane-stamp" ]; then
  "$root/usr/bin/orvane-stamp" --help | grep -q -- '--mark' || fail "orvane-stamp --help"
fi

desktop="$root/usr/share/applications/$app_id.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  fail "the desktop entry is missing"
fi
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
if [ -f "$metainfo" ]; then
  # Pedantic notes (the capital letter the id shares with the desktop entry) are not failures.
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
  grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" ||
    fail "the metainfo's release is not the package's version"
else
  fail "the AppStream metadata is missing"
fi

icons="$root/usr/share/icons/hicolor"
[ -s "$icons/scalable/apps/$app_id.svg" ] || fail "the scalable icon is missing"
for side in 16 24 32 48 64 128 256 512; do
  [ -s "$icons/${side}x${side}/apps/$app_id.png" ] || fail "the ${side}x${side} icon is missing"
done

man_page="$root/usr/share/man/man1/orvane-stamp.1.gz"
if [ -s "$man_page" ]; then
  gzip -dc "$man_page" | grep -q '^\.TH ORVANE-STAMP 1' || fail "the manual page has no title"
else
  fail "the manual page is missing"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The package is complete and its programs find every library."

#!/usr/bin/env bash
# Proves that the project needs nothing installed by hand: builds a new minimal Debian 12 root
# in a temporary folder, copies this tree into it (what git tracks or would track, without
# build folders) and runs ./test there as CI would. Give another command to run it instead,
# for example `scripts/fresh-check.sh .ci/run`. Needs root (debootstrap and chroot) and the
# Debian mirror; takes about half an hour on two cores. Not part of CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command=("${@:-./test}")

if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

work="$(mktemp -d /var/tmp/orvane-fresh.XXXXXX)"
fresh="$work/root"
cleanup() {
    for mount in dev/shm dev/pts dev sys proc; do
        if mountpoint -q "$fresh/$mount" 2>/dev/null; then
            umount -l "$fresh/$mount" || true
        fi
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "== a new Debian 12 root in $fresh"
debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
mount -t proc proc "$fresh/proc"
mount -t sysfs sys "$fresh/sys"
mount --bind /dev "$fresh/dev"
mount -t devpts devpts "$fresh/dev/pts" -o newinstance,ptmxmode=0666 2>/dev/null || true
mount -t tmpfs tmpfs "$fresh/dev/shm"

echo "== copying the tree"
mkdir -p "$fresh/src/orvane"
# Build folders are ignored by git, so they stay behind.
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
    tar -xf - -C "$fresh/src/orvane"
# The tree is not a git checkout there; the tests look for ../shared beside it, as CI lays it.
if [ -d "$root/../shared" ]; then
    cp -a "$root/../shared" "$fresh/src/shared"
fi

echo "== running ${command[*]}"
chroot "$fresh" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI=true TERM=dumb bash -c 'cd /src/orvane && "$@"' bash "${command[@]}"
echo "== passed on a fresh Debian 12 root"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packaging stage: builds the Debian packages from the source tarball
# (scripts/dist.sh) in a temporary folder, runs lintian on them, installs them
# with apt-get in a throwaway copy of a minimal Debian 12 root
# (scripts/make-debian-root.sh, kept in build/debian-root), runs the README's
# user commands there against /usr, purges them and checks that none of
# their files is left. Runs as root; everything it mounts lies in its
# temporary folder and is unmounted on the way out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
[ "$(id -u)" -eq 0 ] || { echo "test-packages: needs root (debootstrap, chroot)" >&2; exit 1; }
fail() { echo "packages: $1" >&2; exit 1; }

work=$(mktemp -d /tmp/quenvale-packages.XXXXXX)
root=$work/root
cleanup() {
  for mount in "$root/var/cache/apt/archives" "$root/proc"; do
    if mountpoint -q "$mount"; then umount "$mount" || umount -l "$mount"; fi
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The packages, as the README builds them (into build/packages).
bash scripts/build-packages.sh
packages=(libquenvale1 libquenvale-dev quenvale quenvale-plugins python3-quenvale)

# No error, and every warning overridden in debian/ with its reason.
lintian --fail-on error,warning build/packages/*.changes 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error,warning build/packages/*.changes >/dev/null 2>&1 || fail "lintian reports errors or warnings"

# The throwaway machine: a copy of the kept root, its downloaded packages
# kept beside it so that a rerun fetches nothing.
base=$PWD/build/debian-root
bash scripts/make-debian-root.sh "$base/bookworm" man-db lilv-utils ladspa-sdk
cp -a "$base/bookworm" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$base/archives/partial" "$root/root/quenvale/build"
cp -r build/packages "$root/root/quenvale/build/"
# Unattended, as a user who answers yes.
echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90assume-yes"
mount -t proc proc "$root/proc"
mount --bind "$base/archives" "$root/var/cache/apt/archives"
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} "$@"
}
# The README's install, in the root; its package lists are the ones kept
# from its making, refreshed once if they went stale.
install() {
  in_root sh -ec '
    cd /root/quenvale
    apt-get install ./build/packages/*.deb
  '
}
{ install || { in_root apt-get update && install; }; } >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log" >&2; fail "apt-get install of the packages failed"; }
for package in "${packages[@]}"; do in_root dpkg -L "$package"; done | sort -u >"$work/files"
[ -s "$work/files" ] || fail "dpkg lists no files of the packages"

# The README's commands, as a user runs them once the packages are in.
in_root sh -ec '
  cd /tmp
  quenvale --demo demo >/dev/null
  quenvale demo/demo-in.wav guitar.flac
  quenvale guitar.flac guitar-folded.wav
  test -s guitar-folded.wav
  man -P cat quenvale | grep -q "quenvale"
  lv2ls | grep -qx "urn:quenvale:quenvale"
  analyseplugin /usr/lib/ladspa/quenvale-ladspa.so | grep -q "Plugin Label: \"quenvale\""
  python3 -c "import numpy, quenvale; out = quenvale.Effect().process(numpy.full((4096, 2), 9000, numpy.int16)); assert out.shape == (4096, 2) and (out != 9000).any()"
  python3 -c "import importlib.metadata as m, quenvale; assert m.version(\"quenvale\") == quenvale.__version__ and m.requires(\"quenvale\") == [\"numpy\"]"
' >"$work/use.log" 2>&1 || { cat "$work/use.log" >&2; fail "a README command failed in the installed root"; }

in_root apt-get purge "${packages[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
left=()
while read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # A folder another package holds too (/usr/lib, /usr/share/man) stays.
  [ -d "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done < <(grep -vx "/." "$work/files")
[ "${#left[@]}" -eq 0 ] || fail "left after purge: ${left[*]}"
echo "packages: built, lintian-clean, installed, used and purged in a Debian 12 root"

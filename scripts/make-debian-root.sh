#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A minimal Debian 12 root (debootstrap --variant=minbase bookworm) for the
# packaging stage to install the packages into, from the Debian mirror this
# machine's apt uses, with the apt settings it needs to reach that mirror
# (proxy, the checks of a snapshot's dates). Made once and kept at ROOT: a
# root that is there already, with the same PACKAGEs, is left as it is.
# PACKAGEs are installed into it (tools that the stage runs there).
# Usage: scripts/make-debian-root.sh ROOT [PACKAGE...]
set -euo pipefail
[ "$#" -ge 1 ] || { echo "usage: $0 ROOT [PACKAGE...]" >&2; exit 2; }
root=$1
shift
recipe="bookworm minbase $*"
[ "$(cat "$root/.complete" 2>/dev/null)" = "$recipe" ] && exit 0
[ "$(id -u)" -eq 0 ] || { echo "make-debian-root: debootstrap needs root" >&2; exit 1; }

# This machine's Debian 12 sources as apt itself reads them: URI, suite, component.
# shellcheck disable=SC2016 # apt's own placeholders
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
  awk '$2 ~ /^bookworm(-updates|-security)?$/ && $3 ~ /^(main|contrib|non-free|non-free-firmware)$/ && !seen[$0]++')
mirror=$(echo "$sources" | awk '$2 == "bookworm" { print $1; exit }')
[ -n "$mirror" ] || { echo "make-debian-root: no bookworm source in this machine's apt lists" >&2; exit 1; }

rm -rf "$root.partial"
mkdir -p "$(dirname "$root")"
debootstrap --variant=minbase bookworm "$root.partial" "$mirror" >"$(dirname "$root")/debootstrap.log" 2>&1 ||
  { tail -n 20 "$(dirname "$root")/debootstrap.log" >&2; exit 1; }
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|Max-FutureTime|(http|https|ftp)::Proxy)( |::)' \
  >"$root.partial/etc/apt/apt.conf.d/99host-mirror" || true
# No init system runs in the root: maintainer scripts start no daemons.
printf '#!/bin/sh\nexit 101\n' >"$root.partial/usr/sbin/policy-rc.d"
chmod 755 "$root.partial/usr/sbin/policy-rc.d"
echo "$sources" | awk '{ print "deb " $1 " " $2 " " $3 }' >"$root.partial/etc/apt/sources.list"
if [ "$#" -gt 0 ]; then
  cp /etc/resolv.conf "$root.partial/etc/resolv.conf"
  chroot "$root.partial" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
    sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@" && apt-get clean' sh "$@" \
    >"$(dirname "$root")/root-packages.log" 2>&1 ||
    { tail -n 20 "$(dirname "$root")/root-packages.log" >&2; exit 1; }
fi
echo "$recipe" >"$root.partial/.complete"
rm -rf "$root"
mv "$root.partial" "$root"

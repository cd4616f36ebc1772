#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks the Windows zip, checks its listing (the VST3 bundle holding this
# architecture's module) and its README's guide, and runs
# the example host from the zip's bin folder, where Windows finds the DLL
# beside the program: its output must be the one examples/host-output.txt
# holds, as on Linux. Usage: check_zip.sh ZIP EXPECTED_OUTPUT WORK EMULATOR...
set -eu
zip=$1 expected=$2 work=$3
shift 3
name=$(basename "$zip" .zip)
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"

listing=$(cd "$work" && find . -type f | LC_ALL=C sort)
case $name in
  *-win32) vst3_platform=x86-win ;;
  *) vst3_platform=x86_64-win ;;
esac
wanted="./$name/Quenvale.vst3/Contents/$vst3_platform/Quenvale.vst3
./$name/README.md
./$name/bin/Quenvale.dll
./$name/bin/quenvale-example.exe
./$name/include/quenvale.h
./$name/lib/Quenvale.lib
./$name/lib/libQuenvale.dll.a"
if [ "$listing" != "$wanted" ]; then
  printf '%s holds:\n%s\nexpected:\n%s\n' "$zip" "$listing" "$wanted" >&2
  exit 1
fi
grep -q '^## Using Quenvale.dll$' "$work/$name/README.md" || { echo "$zip: README.md has no guide for hosts" >&2; exit 1; }

# Windows ends the lines it prints with CR LF.
(cd "$work/$name/bin" && "$@" quenvale-example.exe) | tr -d '\r' >"$work/output.txt"
grep -v '^#' "$expected" >"$work/expected.txt"
if ! diff "$work/expected.txt" "$work/output.txt" >&2; then
  echo "the example host in $zip prints other lines than on Linux" >&2
  exit 1
fi
echo "$name.zip: $(echo "$listing" | wc -l) files; its example host prints what the Linux one does"

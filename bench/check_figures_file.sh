#!/bin/sh
# SPDX-License-Identifier: MIT
# One short benchmark run with --figures: the table is appended after what the
# file held, as a Markdown row per measured case, with the tool's verdicts.
# Usage: check_figures_file.sh QUENVALE_BENCH WORK
set -eu
bench=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
figures="$work/figures.md"
echo "written first" >"$figures"
"$bench" --benchmark_filter='/frames:64(/delay:1)?$' --benchmark_min_time=0.01 --figures="$figures" >"$work/out.txt"
fail() { echo "$*" >&2; cat "$figures" >&2; exit 1; }
[ "$(head -n 1 "$figures")" = "written first" ] || fail "the figures file lost what it held"
grep -q '^| frames | delay | render ns | loop ns | pass ns | loop / render | render / pass |$' "$figures" ||
  fail "no table header"
grep -Eq '^\| 64 \| 1 \| [0-9.]+ \| [0-9.]+ \| [0-9.]+ \| [0-9.]+x \(>= 3: (met|MISSED)\) \| [0-9.]+x \|$' "$figures" ||
  fail "no row for 64 frames at delay 1"
# A path that cannot be written is an error, not a silent success.
if "$bench" --benchmark_filter='^in_place_pass/frames:64$' --benchmark_min_time=0.01 \
  --figures="$work/missing/figures.md" >/dev/null 2>"$work/err.txt"; then
  fail "an unwritable figures path was reported as success"
fi
grep -q "cannot write the figures" "$work/err.txt" || fail "no message for an unwritable figures path"
echo "figures file: header and rows as expected"

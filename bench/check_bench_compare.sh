#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/bench-compare.sh on two stand-in benchmarks that print fixed ratio
# tables: the fastest repetition of each row is compared, and a row more than
# 5 % slower is marked and fails the comparison.
# Usage: check_bench_compare.sh SOURCE WORK
set -eu
source=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
# stand_in NAME NS_FIRST NS_SECOND: a benchmark whose rows take NS_FIRST on
# its first run and NS_SECOND on later ones.
stand_in() {
  cat >"$work/$1" <<SCRIPT
#!/bin/sh
if [ -e "$work/$1.ran" ]; then ns=$3; else ns=$2; touch "$work/$1.ran"; fi
echo "   frames  delay    render      loop      pass   loop/render              render/pass"
echo "       64      1     \$ns     0.000     0.000   -                        -"
echo "     4096     90     0.500     0.000     0.000   -                        -"
SCRIPT
  chmod +x "$work/$1"
}
fail() { echo "$*" >&2; exit 1; }

stand_in before 1.200 1.000
stand_in within 1.040 1.100
bash "$source/scripts/bench-compare.sh" "$work/before" "$work/within" 3 0 >"$work/within.md" 2>/dev/null ||
  fail "a row 4 % slower failed the comparison: $(cat "$work/within.md")"
grep -qx '| 64 | 1 | 1.000 | 1.040 | +4.0 % |' "$work/within.md" || fail "unexpected row: $(cat "$work/within.md")"
grep -qx '| 4096 | 90 | 0.500 | 0.500 | +0.0 % |' "$work/within.md" || fail "unexpected row: $(cat "$work/within.md")"

rm -f "$work"/*.ran
stand_in slower 1.100 1.300
if bash "$source/scripts/bench-compare.sh" "$work/before" "$work/slower" 3 0 >"$work/slower.md" 2>/dev/null; then
  fail "a row 10 % slower passed the comparison"
fi
grep -qx '| 64 | 1 | 1.000 | 1.100 | +10.0 % (slower) |' "$work/slower.md" || fail "unexpected row: $(cat "$work/slower.md")"
echo "bench-compare: fastest repetitions compared, the slower row marked"

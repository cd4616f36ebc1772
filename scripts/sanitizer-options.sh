# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the sanitizer and fuzzing stages: every report is fatal and shows
# where it came from; leaks count as reports.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1:strict_string_checks=1:detect_stack_use_after_return=1
# Leaks that live wholly inside libraries we do not build are listed there;
# quoted, since the sanitizers split options at blanks and the checkout's path
# may hold one.
scripts_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="print_suppressions=0:suppressions='$scripts_folder/lsan-suppressions.txt'"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

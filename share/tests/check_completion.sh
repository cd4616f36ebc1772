#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the bash completion as bash-completion does, with the quenvale under
# test first on PATH, and checks the candidates it offers (COMPREPLY) for an
# option prefix, a preset prefix, a folder, and audio files among others.
# Usage: check_completion.sh QUENVALE COMPLETION WORK
set -eu
quenvale=$1 completion=$2 work=$3
rm -rf "$work" && mkdir -p "$work/recordings" "$work/renders"
cd "$work"
touch guitar.flac take.WAV notes.txt cover.png

PATH=$(dirname "$quenvale"):$PATH COMPLETION=$completion bash -c '
  set -u
  shopt -s extglob   # bash-completion turns it on for every completion
  . "$COMPLETION"
  status=0
  # expect WORD... -- CANDIDATE...: completing the last word of "quenvale WORD..."
  expect() {
    words=(quenvale)
    while [ "$1" != "--" ]; do words+=("$1"); shift; done
    shift
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quenvale quenvale "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}" 2>/dev/null
    got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")
    wanted=$(printf "%s\n" "$@" | sort | tr "\n" " ")
    if [ "$got" != "$wanted" ]; then
      echo "completing \"${words[*]}\": got \"$got\", wanted \"$wanted\"" >&2
      status=1
    fi
  }
  expect --pre -- --preset --presets
  expect --output -- --output-dir
  expect -d 20 --feed -- --feedback
  expect -p me -- metallic
  expect --preset s -- sputter square-fuzz
  expect --output-dir re -- recordings/ renders/
  expect --plot c -- cover.png
  expect gu -- guitar.flac
  expect "" -- guitar.flac take.WAV recordings/ renders/
  expect guitar.flac "" -- guitar.flac take.WAV recordings/ renders/
  exit $status
'
echo "bash completes options, presets, folders and audio files"

#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the bash completion as bash-completion does, with the quenvale under
# test first on PATH, and checks the candidates it offers (COMPREPLY) for an
# option prefix, a preset prefix, a folder, output types, and audio files
# among others, also with names that hold spaces, quotes and glob characters,
# typed plain, quoted or with backslashes.
# Usage: check_completion.sh QUENVALE COMPLETION WORK
set -eu
quenvale=$1 completion=$2 work=$3
rm -rf "$work" && mkdir -p "$work/recordings" "$work/renders" "$work/my dir" "$work/glob*dir"
cd "$work"
touch guitar.flac take.WAV notes.txt cover.png "take one.wav" "it's.wav" 'x*.wav' 'x[1].wav' xa.wav \
  "my cover.png"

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
    got=$(printf "[%s]\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")
    wanted=$(printf "[%s]\n" "$@" | sort | tr "\n" " ")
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
  expect --output-dir re -- recordings renders
  expect --output-dir my -- "my dir"
  expect --output-dir "\"my" -- "my dir"
  expect --output-dir "'"'"'my d" -- "my dir"
  expect --output-dir "my\\ d" -- "my dir"
  expect --demo "glob" -- "glob*dir"
  expect --plot c -- cover.png
  expect --plot my -- "my cover.png" "my dir"
  expect --type o -- ogg oga opus
  expect -t w -- wav w64
  expect gu -- guitar.flac
  expect take -- "take one.wav" take.WAV
  expect "take\\ " -- "take one.wav"
  expect it -- "it'"'"'s.wav"
  expect x -- "x*.wav" "x[1].wav" xa.wav
  expect "x\\*" -- "x*.wav"
  expect "" -- guitar.flac take.WAV "take one.wav" "it'"'"'s.wav" "x*.wav" "x[1].wav" xa.wav recordings renders \
    "my dir" "glob*dir"
  expect guitar.flac "" -- guitar.flac take.WAV "take one.wav" "it'"'"'s.wav" "x*.wav" "x[1].wav" xa.wav recordings \
    renders "my dir" "glob*dir"
  exit $status
'
echo "bash completes options, presets, types, folders and audio files, names with spaces and globs as one word"

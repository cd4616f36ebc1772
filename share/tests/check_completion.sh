#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the bash completion as bash-completion does, with the quenvale under
# test first on PATH, and checks the candidates it offers (COMPREPLY) for an
# option prefix, a preset prefix, a folder, output types, nothing after an
# option that takes a number, and audio files among others, also with names
# that hold spaces, quotes and glob characters, typed plain, quoted or with
# backslashes. Then once more with a stand-in quenvale whose --help and
# --presets say other things, since the completion must read everything from
# the command and hold no list of its own.
# Usage: check_completion.sh QUENVALE COMPLETION WORK
set -eu
quenvale=$1 completion=$2 work=$3
rm -rf "$work" && mkdir -p "$work/recordings" "$work/renders" "$work/my dir" "$work/glob*dir"
cd "$work"
touch guitar.flac take.WAV notes.txt cover.png "take one.wav" "it's.wav" 'x*.wav' 'x[1].wav' xa.wav \
  "my cover.png" song.XYZ
# The stand-in: other options, values, presets and types than quenvale's.
mkdir stand-in
cat >stand-in/quenvale <<'EOF_STAND_IN'
#!/bin/sh
case $1 in
  --help) cat <<'EOF_HELP' ;;
Options:
  -h,--help                   Print this help message and exit
  -x,--extra-dir DIR          a folder of extras
  --level N=3                 a number
  --sketch FILE.svg           a drawing
  -k,--kit NAME               a named setting
  -t,--type EXT               output format instead of OUTPUT's extension: xyz, abc
EOF_HELP
  --presets) printf 'name values\nalpha 1\nbeta 2\n' ;;
esac
EOF_STAND_IN
chmod +x stand-in/quenvale
touch drawing.svg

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
    "my dir" "glob*dir" stand-in
  expect guitar.flac "" -- guitar.flac take.WAV "take one.wav" "it'"'"'s.wav" "x*.wav" "x[1].wav" xa.wav recordings \
    renders "my dir" "glob*dir" stand-in
  for number in -d --delay -g --threshold-gain -r --replacement-level -f --feedback --offset -j --jobs --block; do
    expect "$number" "" --
  done
  expect --params "" -- guitar.flac take.WAV "take one.wav" "it'"'"'s.wav" "x*.wav" "x[1].wav" xa.wav recordings \
    renders "my dir" "glob*dir" stand-in

  PATH=$PWD/stand-in:$PATH
  expect --ex -- --extra-dir
  expect - -- -h --help -x --extra-dir --level --sketch -k --kit -t --type
  expect -x re -- recordings renders
  expect --level "" --
  expect --sketch d -- drawing.svg
  expect -k "" -- alpha beta
  expect -t "" -- xyz abc
  expect so -- song.XYZ
  expect gu --
  exit $status
'
echo "bash completes options, presets, types, folders and audio files, names with spaces and globs as one word"

#!/usr/bin/env bash
# Runs the player on its sample data. On a fresh machine it first installs what is missing
# (tools/install-deps.sh) and builds the player and the sample data (only what is out of date).
# With no options it runs about ten seconds of game time (600 frames of 1/60 s) and stops by itself.
#
#   ./run.sh [--data FOLDER] [--frames N] [--fixed-step SECONDS] [--input FILE] [-- PLAYER ARGS...]
#
#   --data FOLDER        the data folder to play (default: the sample data the build writes)
#   --frames N           frames to run before quitting; 0 runs until the player quits or a signal
#   --fixed-step SECONDS game time per frame on a virtual clock (default 1/60); 0 runs in real time
#   --input FILE         scripted input, one "<frame> <event>" per line (see kits/uikit/UIApplication.h)
# BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")"

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; }
fail() { echo "run.sh: $*" >&2; echo "run.sh: see ./run.sh --help" >&2; exit 2; }
is_count() { [[ "$1" =~ ^[0-9]+$ ]]; }
is_seconds() { [[ "$1" =~ ^([0-9]+([.][0-9]*)?|[.][0-9]+)$ ]]; }

data=""
frames=600
step="0.0166666666666667"
input=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --data|--frames|--fixed-step|--input)
      [ $# -ge 2 ] || fail "$1 needs a value"
      case "$1" in
        --data) data="$2" ;;
        --frames) is_count "$2" || fail "--frames needs a whole number, got '$2'"; frames="$2" ;;
        --fixed-step) is_seconds "$2" || fail "--fixed-step needs seconds (e.g. 0.02), got '$2'"; step="$2" ;;
        --input) input="$2" ;;
      esac
      shift 2 ;;
    --data=*|--frames=*|--fixed-step=*|--input=*) set -- "${1%%=*}" "${1#*=}" "${@:2}" ;;
    --) shift; extra=("$@"); break ;;
    *) fail "unknown option '$1'" ;;
  esac
done

if [ -n "$data" ] && [ ! -d "$data" ]; then
  echo "run.sh: data folder '$data' does not exist" >&2
  exit 1
fi
if [ -n "$input" ] && [ ! -r "$input" ]; then
  echo "run.sh: input script '$input' cannot be read" >&2
  exit 1
fi

build="${BUILD_DIR:-build}"
tools/install-deps.sh
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja ${KOVRA_CMAKE_ARGS:-} >/dev/null
fi
if ! cmake --build "$build" --target kovra-player player_sample_data -j "$(nproc)" > "$build/run-build.log" 2>&1; then
  cat "$build/run-build.log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
player="$build/Runtime/Player/Main/kovra-player"
[ -x "$player" ] || { echo "run.sh: the player did not build ($player)" >&2; exit 1; }
[ -n "$data" ] || data="$build/SampleData/Data"

args=(-data-folder "$data" -frames "$frames" -fixed-step "$step")
[ -z "$input" ] || args+=(-input-script "$input")
# exec: the player gets SIGINT and SIGTERM itself and quits cleanly.
exec "$player" "${args[@]}" "${extra[@]}"

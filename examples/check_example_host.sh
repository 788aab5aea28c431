#!/usr/bin/env bash
# Usage: check_example_host.sh WINE_RUN PREFIX encrypt_video.exe
# The Windows example host end to end under wine: a sample made here with
# ffmpeg, in a folder with a Chinese name, is encrypted; the host shows
# progress, answers 0 and prints the final path and a digest equal to the
# MD5 of that file.
set -euo pipefail
wine_run=$1 prefix=$2 host=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/视频" "$work/视频/加密"
ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc=size=160x120:duration=2 \
  -f lavfi -i sine=duration=2 "$work/视频/样本.mp4"

status=0
"$wine_run" "$prefix" "$host" "Z:$work/视频/样本.mp4" "Z:$work/视频/加密" 密码 \
  >"$work/out" 2>"$work/progress" || status=$?
# Windows ends its lines with CR LF.
tr -d '\r' <"$work/out" >"$work/lines"
cat "$work/lines"
fail() { echo "$1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "the host answered $status"
grep -q '100%' "$work/progress" || fail "no progress reaching 100%"
grep -qx 'code: 0' "$work/lines" || fail "the code is not 0"
expected="Z:$work/视频/加密\\样本.tessormp4"
output=$(sed -n 's/^output: //p' "$work/lines")
[ "$output" = "$expected" ] || fail "final path $output, expected $expected"
digest=$(sed -n 's/^digest: //p' "$work/lines")
md5=$(md5sum "$work/视频/加密/样本.tessormp4" | cut -d' ' -f1)
[ "$digest" = "$md5" ] || fail "digest $digest, the file's MD5 is $md5"

#!/usr/bin/env bash
# What the two README commands install, on a machine that has nothing: with
# apt, dpkg and cmake replaced by recorders, scripts/run-sample must ask for
# the native build's packages alone (no cross compiler, no wine, no Xvfb, no
# i386 package), and scripts/setup, which scripts/test runs, for all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
log=$fake/log

# Nothing is installed, no foreign architecture is known, and every install
# is recorded; cmake stops run-sample right after its set-up.
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/sh
exit 1
FAKE
cat >"$fake/dpkg" <<FAKE
#!/bin/sh
[ "\$1" = --add-architecture ] && echo "add-architecture \$2" >>"$log"
exit 0
FAKE
cat >"$fake/apt-get" <<FAKE
#!/bin/sh
echo "apt-get \$*" >>"$log"
FAKE
cat >"$fake/cmake" <<'FAKE'
#!/bin/sh
exit 3
FAKE
chmod +x "$fake"/*

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

run() {
  : >"$log"
  PATH="$fake:$PATH" "$@" >/dev/null 2>&1 || true
}

run "$root/scripts/run-sample"
for wanted in g++ libavformat-dev libcrypto++-dev libxxhash-dev ffmpeg; do
  grep -qw -- "$wanted" "$log" || fail "run-sample does not install $wanted"
done
for unwanted in mingw wine xvfb xauth i386 googletest gtest clang libssl; do
  if grep -q -- "$unwanted" "$log"; then
    fail "run-sample installs $unwanted: $(grep -- "$unwanted" "$log" | head -n1)"
  fi
done

run "$root/scripts/setup"
for wanted in libavformat-dev libgtest-dev libssl-dev clang \
    g++-mingw-w64-i686-posix wine64 wine32:i386 xvfb "add-architecture i386"; do
  grep -q -- "$wanted" "$log" || fail "scripts/setup does not install $wanted"
done

[ "$status" -eq 0 ] && echo "setup packages: every check passed"
exit "$status"

#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts exactly the library's files in
# place, the installed library still exports exactly its interface, and the
# C host builds against the installed copy alone: on Linux through
# pkg-config (and runs), on Windows through the import library.
#
#   check_install.sh CMAKE BUILD_DIR C_COMPILER C_HOST_SOURCE LIBDIR VERSION
set -euo pipefail
cmake=$1 build=$2 cc=$3 host_source=$4 libdir=$5 version=$6
here=$(cd "$(dirname "$0")" && pwd)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# Every installed entry as "path" or "path -> link target".
installed=$(cd "$prefix" && find . -type l -printf '%P -> %l\n' -o \
  ! -type d -printf '%P\n' | sort)

if [[ "$cc" == *mingw32* ]]; then
  library=$prefix/bin/TessorLib.dll
  expected="bin/TessorLib.dll
include/tessorlib.h
$libdir/TessorLib.def
$libdir/libTessorLib.dll.a"
else
  major=${version%%.*}
  library=$prefix/$libdir/libTessorLib.so.$version
  expected="include/tessorlib.h
$libdir/libTessorLib.so -> libTessorLib.so.$major
$libdir/libTessorLib.so.$major -> libTessorLib.so.$version
$libdir/libTessorLib.so.$version
$libdir/pkgconfig/tessorlib.pc"
fi
expected=$(sort <<<"$expected")
if [ "$installed" != "$expected" ]; then
  echo "installed files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi

"$here/check_exports.sh" "$library"

host=$prefix/c_host
if [[ "$cc" == *mingw32* ]]; then
  "$cc" -std=c11 "$host_source" -I"$prefix/include" -L"$prefix/$libdir" \
    -lTessorLib -o "$host.exe"
  exit 0
fi

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "libTessorLib.so.$major" ]; then
  echo "SONAME is '$soname', not libTessorLib.so.$major"
  exit 1
fi
flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs tessorlib)
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c11 "$host_source" $flags -Wl,-rpath,"$prefix/$libdir" -o "$host"
needed=$(readelf -d "$host" | sed -n 's/.*(NEEDED).*\[\(libTessorLib.*\)\]/\1/p')
if [ "$needed" != "libTessorLib.so.$major" ]; then
  echo "the host records '$needed', not the SONAME"
  exit 1
fi
loaded=$(ldd "$host" | awk '/libTessorLib/ { print $3 }')
if [ "$loaded" != "$prefix/$libdir/libTessorLib.so.$major" ]; then
  echo "the host loads '$loaded', not the installed copy"
  exit 1
fi
"$host"

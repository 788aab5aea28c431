#!/usr/bin/env bash
# The library exports exactly its interface: the C functions by bare name and
# the class CVideoProcessor; no internal symbol leaks. A Windows DLL also
# imports nothing but system DLLs, so that it loads on a bare Windows.
set -euo pipefail
lib=$1

# Every export as "name address".
if [[ "$(file -b "$lib")" == PE* ]]; then
  dump=$(x86_64-w64-mingw32-objdump -p "$lib")
  exports=$(awk '
    /^Export Address Table -- Ordinal Base/ { table = 1; next }
    /^\[Ordinal\/Name Pointer\] Table/ { table = 2; next }
    !/^\t\[/ { table = 0 }
    table { gsub(/[][]/, " ") }
    table == 1 { address[$1] = $4 }
    table == 2 { print $2, address[$1] }' <<<"$dump")
else
  exports=$(nm -D --defined-only "$lib" | awk '{print $3, $1}')
fi
defined=$(awk '{print $1}' <<<"$exports")

expected=(
  InitializeTessor CleanupTessor GetErrorContent GetErrorDescription
  GetLastErrorMessage GetFinalOuptPath GetFileMD5
  CreateVideoProcessor DestroyVideoProcessor
  EncryptVideo EncryptVideoFile BatchEncryptFiles VideoProcessor_EncryptVideo
  FileMD5 GetVideoFileInfo GetVideoInfo GetVideoKeyFrameCount
  VideoProcessor_GetFileInfo
)
status=0
for name in "${expected[@]}"; do
  if ! grep -qx "$name" <<<"$defined"; then
    echo "missing export: $name"
    status=1
  fi
done

# Everything else must belong to CVideoProcessor (methods, vtable, typeinfo).
while read -r symbol; do
  [ -z "$symbol" ] && continue
  printf '%s\n' "${expected[@]}" | grep -qx "$symbol" && continue
  case "$(c++filt "$symbol")" in
    CVideoProcessor::*|"vtable for CVideoProcessor"|"typeinfo for CVideoProcessor"|"typeinfo name for CVideoProcessor") ;;
    *) echo "unexpected export: $symbol ($(c++filt "$symbol"))"; status=1 ;;
  esac
done <<<"$defined"

# The second names are the same functions, not copies.
address() { awk -v name="$1" '$1 == name { print $2 }' <<<"$exports"; }
for pair in GetErrorDescription:GetErrorContent EncryptVideoFile:EncryptVideo \
  GetVideoInfo:GetVideoFileInfo; do
  if [ "$(address "${pair%%:*}")" != "$(address "${pair##*:}")" ]; then
    echo "${pair%%:*} is not the same function as ${pair##*:}"
    status=1
  fi
done

if [[ "$(file -b "$lib")" == PE* ]]; then
  while read -r dll; do
    case "${dll,,}" in
      advapi32.dll|bcrypt.dll|kernel32.dll|msvcrt.dll|secur32.dll|user32.dll|ws2_32.dll) ;;
      *) echo "imports a DLL that is not the system's: $dll"; status=1 ;;
    esac
  done < <(awk '/DLL Name:/ { print $3 }' <<<"$dump")
fi
exit $status

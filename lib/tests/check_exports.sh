#!/usr/bin/env bash
# The library exports exactly its interface: the C functions by bare name and
# the class CVideoProcessor; no internal symbol leaks.
set -euo pipefail
lib=$1
defined=$(nm -D --defined-only "$lib" | awk '{print $3}')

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

alias_of=$(nm -D --defined-only "$lib" | awk '$3=="GetErrorContent"{print $1}')
alias=$(nm -D --defined-only "$lib" | awk '$3=="GetErrorDescription"{print $1}')
if [ "$alias_of" != "$alias" ]; then
  echo "GetErrorDescription is not the same function as GetErrorContent"
  status=1
fi
exit $status

/*
 * Writes values under the FontSubstitutes key in HKEY_LOCAL_MACHINE so that each dialog face maps
 * to the CJK face.
 */
#include "tests/e2e_wine_fonts.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kSubstitutesKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
constexpr wchar_t kCjkFace[] = L"WenQuanYi Micro Hei";
constexpr const wchar_t* kDialogFaces[] = {L"Segoe UI Light", L"MS Shell Dlg"};

}  // namespace

bool SubstituteDialogFaces() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubstitutesKey, 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool all = true;
  // The size counts the terminating null, as REG_SZ data carries one.
  const DWORD bytes = static_cast<DWORD>((wcslen(kCjkFace) + 1) * sizeof(wchar_t));
  for (const wchar_t* face : kDialogFaces) {
    // The call comes before `&& all`, so each face is still written after an earlier failure, and
    // the result is false if any write failed.
    all = RegSetValueExW(key, face, 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(kCjkFace),
                         bytes) == ERROR_SUCCESS && all;
  }
  RegCloseKey(key);
  return all;
}

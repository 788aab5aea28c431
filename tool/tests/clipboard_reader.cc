/*
 * Reads the clipboard's Unicode text for tests, opening and closing the clipboard around one
 * locked read.
 */
#include "tests/clipboard_reader.h"

std::wstring ReadClipboardText(HWND owner) {
  if (!OpenClipboard(owner)) return L"<not opened>";
  std::wstring text = L"<no text>";
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

#ifndef OMBRA_UI_CLIPBOARD_TEXT_H_
#define OMBRA_UI_CLIPBOARD_TEXT_H_

#include <windows.h>

enum class ClipboardResult {
  kNotOpened,  // another program holds the clipboard
  kNoMemory,   // the clipboard was emptied, but the text found no room
  kRefused,    // SetClipboardData failed
  kCopied,
};

// Replaces the clipboard's contents with `text` as Unicode text.
ClipboardResult CopyTextToClipboard(HWND owner, const wchar_t* text);

#endif  // OMBRA_UI_CLIPBOARD_TEXT_H_

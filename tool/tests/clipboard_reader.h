// What a test finds on the clipboard, read as another program would.
#ifndef OMBRA_TESTS_CLIPBOARD_READER_H_
#define OMBRA_TESTS_CLIPBOARD_READER_H_

#include <windows.h>

#include <string>

// The clipboard's Unicode text; "<not opened>" or "<no text>" when there is
// none to read, so that a comparison with an expected text fails clearly.
std::wstring ReadClipboardText(HWND owner);

#endif  // OMBRA_TESTS_CLIPBOARD_READER_H_

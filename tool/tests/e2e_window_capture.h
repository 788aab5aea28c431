#ifndef OMBRA_TESTS_E2E_WINDOW_CAPTURE_H_
#define OMBRA_TESTS_E2E_WINDOW_CAPTURE_H_

#include <windows.h>

// Saves what the screen shows of a window's client area as a PNG file; the
// frame is left out, since without a window manager nobody draws it. GDI+
// must be started. False when the picture could not be taken or written.
bool SaveClientAreaAsPng(HWND window, const wchar_t* path);

#endif  // OMBRA_TESTS_E2E_WINDOW_CAPTURE_H_

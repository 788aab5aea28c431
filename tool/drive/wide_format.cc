#include "drive/wide_format.h"

#include <stdio.h>

void FormatWideList(wchar_t* buffer, size_t size, const wchar_t* format,
                    va_list arguments) {
  if (size == 0) return;
  // The msvcrt function, not the C99 vswprintf that mingw's ANSI stdio would
  // pick, where %s would take a narrow text.
  _vsnwprintf(buffer, size - 1, format, arguments);
  buffer[size - 1] = L'\0';
}

void FormatWide(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatWideList(buffer, size, format, arguments);
  va_end(arguments);
}

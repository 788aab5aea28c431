#ifndef OMBRA_DRIVE_WIDE_FORMAT_H_
#define OMBRA_DRIVE_WIDE_FORMAT_H_

#include <cstdarg>
#include <cstddef>

// Wide printf into a fixed buffer with the Windows rules (%s and %c take
// UTF-16), always zero-terminated; a text that does not fit is cut.
void FormatWide(wchar_t* buffer, size_t size, const wchar_t* format, ...);
void FormatWideList(wchar_t* buffer, size_t size, const wchar_t* format,
                    va_list arguments);

#endif  // OMBRA_DRIVE_WIDE_FORMAT_H_

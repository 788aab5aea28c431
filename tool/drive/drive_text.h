#ifndef OMBRA_DRIVE_DRIVE_TEXT_H_
#define OMBRA_DRIVE_DRIVE_TEXT_H_

#include <cstddef>
#include <string>

// Byte-wise ASCII classes: driver texts are bytes, whatever the code page.
bool IsAsciiSpace(unsigned char c);
bool IsAsciiAlnum(unsigned char c);
bool IsAsciiPrintable(unsigned char c);

// A serial read from a drive counts when its first or its twentieth byte is
// a letter or digit; a serial shorter than 20 characters has its zero byte
// at the twentieth. serial holds at least 20 bytes.
bool IsPlausibleSerial(const char* serial);

// One UTF-16 unit per byte up to the first zero byte, each byte widened with
// its sign (0xE9 becomes 0xFFE9). A null pointer gives the empty text.
std::wstring NarrowToWide(const char* bytes);

// UTF-16 to UTF-8; the empty text for an empty or unconvertible input.
std::string WideToUtf8(const std::wstring& text);

// Exactly `length` bytes, zero bytes included, without leading and trailing
// 0x20 bytes.
std::string TrimSpaces(const char* bytes, size_t length);

#endif  // OMBRA_DRIVE_DRIVE_TEXT_H_

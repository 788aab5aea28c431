/*
 * Byte-level text helpers for driver replies: ASCII classes that ignore the code page,
 * byte-to-UTF-16 widening, UTF-16 to UTF-8 conversion, and trimming of 0x20 padding. The functions
 * share no state and can be called in any order.
 */
#include "drive/drive_text.h"

#include <windows.h>

bool IsAsciiSpace(unsigned char c) {
  // The range '\t' to '\r' is 0x09 to 0x0D: tab, line feed, vertical tab, form feed and carriage
  // return.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool IsAsciiPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

bool IsPlausibleSerial(const char* serial) {
  // serial[19] is read even when serial[0] is zero, so the buffer needs 20 readable bytes with its
  // unused bytes zeroed.
  return IsAsciiAlnum(static_cast<unsigned char>(serial[0])) ||
         IsAsciiAlnum(static_cast<unsigned char>(serial[19]));
}

std::wstring NarrowToWide(const char* bytes) {
  std::wstring text;
  if (bytes == nullptr) return text;
  for (; *bytes != '\0'; ++bytes) {
    const auto signedByte = static_cast<signed char>(*bytes);
    text.push_back(static_cast<wchar_t>(static_cast<int16_t>(signedByte)));
  }
  return text;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int inputLength = static_cast<int>(text.size());
  // The first call has no output buffer and only measures the UTF-8 length; the second fills a
  // string of exactly that size, with no terminator written into it.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLength,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLength, bytes.data(),
                      length, nullptr, nullptr);
  return bytes;
}

std::string TrimSpaces(const char* bytes, size_t length) {
  if (bytes == nullptr) return std::string();
  size_t begin = 0;
  size_t end = length;
  while (begin < end && bytes[begin] == ' ') ++begin;
  while (end > begin && bytes[end - 1] == ' ') --end;
  return std::string(bytes + begin, end - begin);
}

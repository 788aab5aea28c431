#include "drive/descriptor_string.h"

#include <cstring>

#include "drive/drive_text.h"

namespace {

constexpr size_t kMaxTextLength = kDescriptorTextSize - 1;

// Whitespace stands for the digit 0: drivers pad hex serials with blanks.
int HexDigit(unsigned char c) {
  if (IsAsciiSpace(c)) return 0;
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the text is not printable hex; a zero byte ends the result.
bool ReadHex(const unsigned char* text, char* destination) {
  size_t length = 0;
  for (size_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    const auto byte = static_cast<unsigned char>(high << 4 | low);
    if (byte != 0 && !IsAsciiPrintable(byte)) return false;
    if (length < kMaxTextLength)
      destination[length++] = static_cast<char>(byte);
  }
  // A last digit without its partner is dropped, but must still be a digit.
  const size_t end = std::strlen(reinterpret_cast<const char*>(text));
  if (end % 2 == 1 && HexDigit(text[end - 1]) < 0) return false;
  destination[length] = '\0';
  return true;
}

// Empty unless every character is printable.
void CopyPrintable(const unsigned char* text, char* destination) {
  size_t end = 0;
  for (; text[end] != 0; ++end) {
    if (!IsAsciiPrintable(text[end])) {
      destination[0] = '\0';
      return;
    }
  }
  const size_t length = end < kMaxTextLength ? end : kMaxTextLength;
  std::memcpy(destination, text, length);
  destination[length] = '\0';
}

// Leaves a text of whitespace only as it is.
void TrimWhitespace(char* text) {
  const size_t length = std::strlen(text);
  size_t begin = 0;
  size_t end = length;
  while (begin < end && IsAsciiSpace(static_cast<unsigned char>(text[begin]))) {
    ++begin;
  }
  if (begin == end) return;
  while (IsAsciiSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::memmove(text, text + begin, end - begin);
  text[end - begin] = '\0';
}

}  // namespace

char* DecodeDescriptorString(const unsigned char* descriptor, int32_t offset,
                             char destination[kDescriptorTextSize]) {
  destination[0] = '\0';
  if (offset <= 0) return destination;
  const unsigned char* text = descriptor + offset;
  if (!ReadHex(text, destination)) CopyPrintable(text, destination);
  TrimWhitespace(destination);
  return destination;
}

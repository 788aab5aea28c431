#include "drive/drive_serial_reader.h"

#include <cstdarg>

#include "drive/drive_text.h"
#include "drive/wide_format.h"

namespace {

constexpr size_t kMessageSize = 512;

// Two characters a word, high byte first, then a zero byte. Trailing
// whitespace becomes zero bytes down to the second character: the first one
// always stays.
template <size_t N>
void ReadIdentifyText(const DriveSerialReader::IdentifyWords& words,
                      size_t firstWord, char (&text)[N]) {
  constexpr size_t length = N - 1;
  for (size_t i = 0; i < length / 2; ++i) {
    const uint32_t word = words[firstWord + i];
    text[2 * i] = static_cast<char>((word >> 8) & 0xFF);
    text[2 * i + 1] = static_cast<char>(word & 0xFF);
  }
  text[length] = '\0';
  for (size_t i = length - 1; i >= 1; --i) {
    if (!IsAsciiSpace(static_cast<unsigned char>(text[i]))) break;
    text[i] = '\0';
  }
}

}  // namespace

bool DriveSerialReader::ParseIdentifyData(const IdentifyWords& words) {
  char serial[21];
  char model[41];
  ReadIdentifyText(words, 10, serial);
  ReadIdentifyText(words, 27, model);
  if (!m_rawSerial.empty() || !IsPlausibleSerial(serial)) return false;
  m_rawSerial = serial;
  m_serial = NarrowToWide(serial);
  m_model = NarrowToWide(model);
  return true;
}

void DriveSerialReader::SetMessage(const wchar_t* format, ...) {
  wchar_t message[kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  FormatWideList(message, kMessageSize, format, arguments);
  va_end(arguments);
  m_message = message;
}

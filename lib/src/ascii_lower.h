// Extensions are compared with only the ASCII letters lowered, so that the
// bytes of a UTF-8 name never change with the locale.
#ifndef TESSOR_ASCII_LOWER_H
#define TESSOR_ASCII_LOWER_H

#include <string>

namespace tessor {

inline std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace tessor

#endif

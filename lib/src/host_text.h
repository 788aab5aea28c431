// The host's text unit, TessorChar, is the platform's UTF-16 code unit
// (wchar_t on Windows); the library keeps its texts as char16_t. Both are
// the same 16 bits, so texts cross the boundary in place, without a copy
// (a copy of the password could not be wiped).
#ifndef TESSOR_HOST_TEXT_H
#define TESSOR_HOST_TEXT_H

#include "tessorlib.h"

namespace tessor {

static_assert(sizeof(TessorChar) == sizeof(char16_t),
              "the host's text unit is UTF-16");

inline const TessorChar* ToHost(const char16_t* text) {
  return reinterpret_cast<const TessorChar*>(text);
}

inline const char16_t* FromHost(const TessorChar* text) {
  return reinterpret_cast<const char16_t*>(text);
}

}  // namespace tessor

#endif

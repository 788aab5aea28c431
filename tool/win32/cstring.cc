#include "win32/cstring.h"

#include <cstdarg>
#include <cstdio>

#include "win32/resource_module.h"

void CString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measureArgs;
  va_copy(measureArgs, args);
  // The msvcrt functions, not the C99 ones: their %s reads a wide text.
  const int length = _vscwprintf(format, measureArgs);
  va_end(measureArgs);
  if (length < 0) {
    m_text.clear();
  } else {
    m_text.assign(static_cast<size_t>(length) + 1, L'\0');
    _vsnwprintf(&m_text[0], m_text.size(), format, args);
    m_text.resize(static_cast<size_t>(length));
  }
  va_end(args);
}

bool CString::LoadString(UINT id) {
  // A buffer size of 0 asks for a pointer to the resource text itself, which
  // is not terminated: its length comes back separately.
  const wchar_t* resource = nullptr;
  const int length = ::LoadStringW(AfxGetResourceHandle(), id,
                                 reinterpret_cast<wchar_t*>(&resource), 0);
  if (length <= 0 || resource == nullptr) {
    m_text.clear();
    return false;
  }
  m_text.assign(resource, static_cast<size_t>(length));
  return true;
}

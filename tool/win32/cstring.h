#ifndef OMBRA_WIN32_CSTRING_H_
#define OMBRA_WIN32_CSTRING_H_

#include <windows.h>

#include <string>

// A UTF-16 text value. Format follows the Windows wide printf rules (%s takes
// a wide text, %c a wide character), as the dialog's format texts expect.
class CString {
 public:
  CString() = default;
  CString(const wchar_t* text) : m_text(text ? text : L"") {}

  void Format(const wchar_t* format, ...);
  // Replaces the text with string resource `id`; false when it has none.
  bool LoadString(UINT id);

  bool IsEmpty() const { return m_text.empty(); }
  const wchar_t* GetString() const { return m_text.c_str(); }
  operator const wchar_t*() const { return m_text.c_str(); }

 private:
  std::wstring m_text;
};

#endif  // OMBRA_WIN32_CSTRING_H_

#ifndef OMBRA_TESTS_UI_TEST_WINDOW_H_
#define OMBRA_TESTS_UI_TEST_WINDOW_H_

#include <windows.h>

// A window of a system class, destroyed with the object. Tests keep
// top-level windows hidden: showing one waits for the X server to map it.
class TestWindow {
 public:
  TestWindow(const wchar_t* windowClass, DWORD style, const RECT& place,
             const wchar_t* text = L"", HWND parent = nullptr)
      : m_window(CreateWindowExW(0, windowClass, text, style, place.left,
                                 place.top, place.right - place.left,
                                 place.bottom - place.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr)) {}
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow() {
    if (m_window != nullptr) DestroyWindow(m_window);
  }
  HWND get() const { return m_window; }

 private:
  HWND m_window;
};

#endif  // OMBRA_TESTS_UI_TEST_WINDOW_H_

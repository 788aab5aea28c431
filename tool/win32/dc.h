#ifndef OMBRA_WIN32_DC_H_
#define OMBRA_WIN32_DC_H_

#include <windows.h>

#include "win32/geometry.h"
#include "win32/message_map.h"

class CDC;
class CWnd;

// Owns one GDI bitmap.
class CBitmap {
 public:
  CBitmap() = default;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;
  ~CBitmap() { DeleteObject(); }

  bool CreateCompatibleBitmap(CDC* dc, int width, int height);
  void DeleteObject();
  HBITMAP GetSafeHandle() const { return m_hObject; }

 private:
  HBITMAP m_hObject = nullptr;
};

// A device context. A context the object holds in m_hDC when it is
// destroyed is deleted with it; wrappers of borrowed contexts clear m_hDC
// first.
class CDC {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  bool CreateCompatibleDC(CDC* dc);
  void Attach(HDC dc);
  HDC Detach();
  void DeleteDC();

  HDC GetSafeHdc() const { return m_hDC; }
  bool IsPrinting() const { return m_bPrinting != FALSE; }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  int GetDeviceCaps(int index) const {
    return ::GetDeviceCaps(m_hAttribDC, index);
  }
  // Returns the bitmap that was selected before.
  HBITMAP SelectObject(HBITMAP bitmap);
  CPoint SetWindowOrg(int x, int y);
  bool BitBlt(int x, int y, int width, int height, CDC* source, int sourceX,
              int sourceY, DWORD rop);
  bool DrawIcon(int x, int y, HICON icon) {
    return ::DrawIcon(m_hDC, x, y, icon) != FALSE;
  }

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;
};

// The context of one WM_PAINT, between BeginPaint and EndPaint.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
};

// The client-area context of a window, or of the screen for no window.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  HWND m_window;
};

// A context that belongs to someone else, wrapped for the length of a call.
class CBorrowedDC : public CDC {
 public:
  explicit CBorrowedDC(HDC dc) { Attach(dc); }
  ~CBorrowedDC() override { Detach(); }
};

namespace message_map_detail {

template <class T>
struct Cracker<BOOL (T::*)(CDC*)> {
  template <BOOL (T::*F)(CDC*)>
  static LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM) {
    CBorrowedDC dc(reinterpret_cast<HDC>(wParam));
    return (static_cast<T&>(target).*F)(&dc);
  }
};

}  // namespace message_map_detail

#endif  // OMBRA_WIN32_DC_H_

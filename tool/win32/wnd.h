#ifndef OMBRA_WIN32_WND_H_
#define OMBRA_WIN32_WND_H_

#include <windows.h>

#include "win32/cstring.h"
#include "win32/geometry.h"
#include "win32/message_map.h"

// A window reached through its HWND. A subclassed window (SubclassWindow)
// gets its messages through the message map of the most derived class;
// whatever no entry takes, and whatever a handler passes on with Default(),
// goes to the window's own procedure.
class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  // Borrows a window for the length of a call; never subclasses it.
  explicit CWnd(HWND window) : m_hWnd(window) {}
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  // Binds this object to an existing window: PreSubclassWindow runs first,
  // then the window's messages start to come through the message map.
  bool SubclassWindow(HWND window);
  // Called before the messages of a window being subclassed are taken over.
  virtual void PreSubclassWindow() {}

  // The entry point of every message of a subclassed window.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own handling of the message being dispatched.
  LRESULT Default();

  void GetWindowText(CString& text) const;
  void SetWindowText(const wchar_t* text);
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetDlgItemText(int id, const wchar_t* text);

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Adds and removes style bits; with `flags`, SetWindowPos applies them
  // (SWP_FRAMECHANGED to redraw the frame).
  bool ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  bool ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  bool SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags);
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  bool IsIconic() const { return ::IsIconic(m_hWnd) != FALSE; }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  HICON SetIcon(HICON icon, BOOL big);
  HMENU GetSystemMenu(BOOL revert) const;

  HWND m_hWnd = nullptr;

 protected:
  // The default handling, for handlers that change nothing of it.
  void OnDestroy() { Default(); }
  void OnPaint() { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }

 private:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  static LRESULT CALLBACK SubclassProc(HWND window, UINT message,
                                       WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void UnsubclassWindow();

  Message m_current{};
  bool m_subclassed = false;
};

// A static control; the text control derives from it.
class CStatic : public CWnd {};

namespace message_map_detail {

template <class T>
struct Cracker<BOOL (T::*)(CWnd*, UINT, UINT)> {
  template <BOOL (T::*F)(CWnd*, UINT, UINT)>
  static LRESULT Invoke(CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
    CWnd window(reinterpret_cast<HWND>(wParam));
    return (static_cast<T&>(target).*F)(&window, LOWORD(lParam),
                                        HIWORD(lParam));
  }
};

}  // namespace message_map_detail

#endif  // OMBRA_WIN32_WND_H_

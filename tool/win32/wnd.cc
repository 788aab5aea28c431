/*
 * Binds a CWnd object to an existing window through a comctl32 subclass whose reference data is
 * the object, then routes each message through WindowProc and Dispatch to the message map, falling
 * back to DefSubclassProc through Default. The message being dispatched is kept in m_current so
 * that Default can forward it. The binding ends on WM_NCDESTROY or in the destructor. The
 * remaining methods are thin wrappers over Win32 calls on m_hWnd.
 */
#include "win32/wnd.h"

#include <commctrl.h>

#include <string>

namespace {

// Any value serves: the pair of procedure and id names the subclass.
constexpr UINT_PTR kSubclassId = 1;

std::wstring ReadWindowText(HWND window) {
  // The +1 leaves room for the terminator; the resize then trims to what GetWindowTextW actually
  // copied, or to empty when it returns zero or fails.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1,
                    L'\0');
  const int length =
      GetWindowTextW(window, &text[0], static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

}  // namespace

CWnd::~CWnd() { UnsubclassWindow(); }

bool CWnd::SubclassWindow(HWND window) {
  if (window == nullptr || m_subclassed) return false;
  m_hWnd = window;
  // m_hWnd is set first so that PreSubclassWindow can already use the window; it is cleared again
  // if SetWindowSubclass fails.
  PreSubclassWindow();
  m_subclassed = SetWindowSubclass(window, &CWnd::SubclassProc, kSubclassId,
                                   reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  if (!m_subclassed) m_hWnd = nullptr;
  return m_subclassed;
}

void CWnd::UnsubclassWindow() {
  if (!m_subclassed) return;
  RemoveWindowSubclass(m_hWnd, &CWnd::SubclassProc, kSubclassId);
  m_subclassed = false;
  m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND, UINT message, WPARAM wParam,
                                    LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  CWnd& wnd = *reinterpret_cast<CWnd*>(self);
  const LRESULT result = wnd.WindowProc(message, wParam, lParam);
  // The last message a window gets: the object must not outlive its binding.
  if (message == WM_NCDESTROY) wnd.UnsubclassWindow();
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handlers may send messages to their own window; Default() must still
  // answer the outer one afterwards. No exception crosses a window
  // procedure, so a plain save and restore is enough.
  const Message outer = m_current;
  m_current = {message, wParam, lParam};
  const LRESULT result = Dispatch(message, wParam, lParam);
  m_current = outer;
  return result;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Commands are matched by notification code (high word) and control id (low word); an unbound
    // command falls through to Default.
    if (OnCmdMsg(HIWORD(wParam), LOWORD(wParam))) return 0;
  } else if (const MessageEntry* entry = FindEntry(message, 0, 0)) {
    return entry->invoke(*this, wParam, lParam);
  }
  return Default();
}

LRESULT CWnd::Default() {
  // Uses the saved message rather than fresh arguments, so a handler's Default() answers exactly
  // the message it received.
  return DefSubclassProc(m_hWnd, m_current.message, m_current.wParam,
                         m_current.lParam);
}

void CWnd::GetWindowText(CString& text) const {
  text = CString(ReadWindowText(m_hWnd).c_str());
}

void CWnd::SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }

void CWnd::SetDlgItemText(int id, const wchar_t* text) {
  ::SetDlgItemTextW(m_hWnd, id, text);
}

DWORD CWnd::GetStyle() const {
  return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
  return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

namespace {

bool ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, index));
  // Example: style 0x0F, remove 0x03, add 0x10 gives 0x1C; when nothing changes, no write or
  // SetWindowPos happens and false is returned.
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return false;
  SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(changed));
  // Size, position, z-order and activation are kept, so only the caller's flags, such as
  // SWP_FRAMECHANGED, take effect.
  if (flags != 0) {
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                       flags);
  }
  return true;
}

}  // namespace

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

bool CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy,
                        UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags) != FALSE;
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
  ::InvalidateRect(m_hWnd, rect, erase);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  // WM_SETICON returns the previous icon of that size.
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                  reinterpret_cast<LPARAM>(icon)));
}

HMENU CWnd::GetSystemMenu(BOOL revert) const {
  return ::GetSystemMenu(m_hWnd, revert);
}

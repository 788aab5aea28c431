/*
 * Thin wrappers over GDI handles, in which ownership follows m_hDC: CDC deletes whatever context
 * it still holds when destroyed. CPaintDC and CClientDC therefore detach their borrowed contexts
 * in their own destructors, before the base destructor runs. CBitmap deletes its bitmap when it is
 * replaced or destroyed.
 */
#include "win32/dc.h"

#include "win32/wnd.h"

bool CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  // Any earlier bitmap is deleted first, so creating again does not leak it.
  DeleteObject();
  m_hObject = ::CreateCompatibleBitmap(dc->m_hDC, width, height);
  return m_hObject != nullptr;
}

void CBitmap::DeleteObject() {
  if (m_hObject != nullptr) ::DeleteObject(m_hObject);
  m_hObject = nullptr;
}

CDC::~CDC() { DeleteDC(); }

bool CDC::CreateCompatibleDC(CDC* dc) {
  // With no source context, the new one is compatible with the screen.
  const HDC created = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  if (created == nullptr) return false;
  Attach(created);
  return true;
}

void CDC::Attach(HDC dc) {
  // Both handles name the same context, so GetDeviceCaps, which reads m_hAttribDC, queries the
  // context being drawn into.
  m_hDC = dc;
  m_hAttribDC = dc;
}

HDC CDC::Detach() {
  const HDC dc = m_hDC;
  m_hDC = nullptr;
  m_hAttribDC = nullptr;
  return dc;
}

void CDC::DeleteDC() {
  // A context already detached or never made is left alone.
  if (m_hDC != nullptr) ::DeleteDC(Detach());
}

HBITMAP CDC::SelectObject(HBITMAP bitmap) {
  return static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap));
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT previous{};
  ::SetWindowOrgEx(m_hDC, x, y, &previous);
  // Returns the previous origin, which a caller can use to restore it.
  return CPoint(previous.x, previous.y);
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source,
                 int sourceX, int sourceY, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source->m_hDC, sourceX, sourceY,
                  rop) != FALSE;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window->m_hWnd) {
  Attach(BeginPaint(m_window, &m_paint));
}

CPaintDC::~CPaintDC() {
  // Detaching after EndPaint keeps the base destructor from deleting a context that BeginPaint
  // lent out.
  EndPaint(m_window, &m_paint);
  Detach();
}

CClientDC::CClientDC(CWnd* window)
    : m_window(window ? window->m_hWnd : nullptr) {
  // With no window, GetDC returns the screen's context.
  Attach(GetDC(m_window));
}

CClientDC::~CClientDC() {
  // The context is returned with ReleaseDC, not deleted, and Detach leaves nothing for the base
  // destructor.
  if (m_hDC != nullptr) ReleaseDC(m_window, Detach());
}

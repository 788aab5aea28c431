#include "ui/memory_dc.h"

CMemoryDC::CMemoryDC(CDC* target, const CRect& area) : m_targetDC(target) {
  if (target == nullptr) return;
  // Without a memory context there is nothing to buffer into: the paint
  // then goes straight to the target.
  m_buffering = !target->IsPrinting() && CreateCompatibleDC(target);
  if (!m_buffering) {
    m_hDC = target->m_hDC;
    m_hAttribDC = target->m_hAttribDC;
    m_bPrinting = target->m_bPrinting;
    return;
  }
  if (area == CRect()) {
    target->GetClipBox(&m_area);
  } else {
    m_area = area;
  }
  m_offscreenBitmap.CreateCompatibleBitmap(target, m_area.Width(),
                                           m_area.Height());
  m_previousBitmap = SelectObject(m_offscreenBitmap.GetSafeHandle());
  SetWindowOrg(m_area.left, m_area.top);
}

CMemoryDC::~CMemoryDC() {
  if (!m_buffering) {
    // Borrowed from the target, which still owns it.
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return;
  }
  m_targetDC->BitBlt(m_area.left, m_area.top, m_area.Width(), m_area.Height(),
                     this, m_area.left, m_area.top, SRCCOPY);
  SelectObject(m_previousBitmap);
  m_offscreenBitmap.DeleteObject();
  DeleteDC();
}

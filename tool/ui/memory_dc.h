#ifndef OMBRA_UI_MEMORY_DC_H_
#define OMBRA_UI_MEMORY_DC_H_

#include <windows.h>

#include "win32/dc.h"
#include "win32/geometry.h"

// Stands in for a target context for one paint: drawing goes to an
// off-screen bitmap in the target's logical coordinates and reaches the
// target in one transfer when the object is destroyed, so a repaint does not
// flicker. A printing target is drawn into directly.
class CMemoryDC : public CDC {
 public:
  // An all-zero `area` stands for the target's clip box.
  explicit CMemoryDC(CDC* target, const CRect& area = CRect());
  ~CMemoryDC() override;

 private:
  CBitmap m_offscreenBitmap;
  HBITMAP m_previousBitmap = nullptr;
  CDC* m_targetDC;
  CRect m_area;
  BOOL m_buffering = FALSE;
};

#endif  // OMBRA_UI_MEMORY_DC_H_

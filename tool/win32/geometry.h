#ifndef OMBRA_WIN32_GEOMETRY_H_
#define OMBRA_WIN32_GEOMETRY_H_

#include <windows.h>

// POINT and RECT with the helpers the dialogs use; layout-compatible with the
// Win32 structures so they pass straight to the API.
class CPoint : public POINT {
 public:
  CPoint(int x = 0, int y = 0) : POINT{x, y} {}
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int left, int top, int right, int bottom)
      : RECT{left, top, right, bottom} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const RECT& other) const {
    return EqualRect(this, &other) != FALSE;
  }
};

#endif  // OMBRA_WIN32_GEOMETRY_H_

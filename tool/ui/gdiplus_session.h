#ifndef OMBRA_UI_GDIPLUS_SESSION_H_
#define OMBRA_UI_GDIPLUS_SESSION_H_

#include <windows.h>
#include <gdiplus.h>

// GDI+ for the life of the process: one object with static storage
// duration starts it during static initialisation and shuts it down at exit,
// after every GDI+ object of the program is gone.
class GdiplusSession {
 public:
  GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  ~GdiplusSession();

 private:
  ULONG_PTR m_token = 0;
  Gdiplus::Status m_status;
  // When start-up failed there is nothing to shut down; the painter's GDI+
  // calls then fail without effect.
  bool m_started;
};

#endif  // OMBRA_UI_GDIPLUS_SESSION_H_

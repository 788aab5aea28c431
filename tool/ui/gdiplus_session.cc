#include "ui/gdiplus_session.h"

namespace {

Gdiplus::Status Start(ULONG_PTR* token) {
  // Version 1, no debug callback, GDI+'s own background thread and codecs.
  const Gdiplus::GdiplusStartupInput input;
  return Gdiplus::GdiplusStartup(token, &input, nullptr);
}

}  // namespace

GdiplusSession::GdiplusSession()
    : m_status(Start(&m_token)), m_started(m_status == Gdiplus::Ok) {}

GdiplusSession::~GdiplusSession() {
  if (m_started) Gdiplus::GdiplusShutdown(m_token);
}

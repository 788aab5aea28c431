/*
 * Copies a window's client area from the screen into a GDI bitmap, then has GDI+ encode that
 * bitmap as a PNG file. PngEncoder looks up the class id of the PNG encoder among the encoders
 * GDI+ lists.
 */
#include "tests/e2e_window_capture.h"

#include <gdiplus.h>

#include <cwchar>
#include <vector>

#include "win32/dc.h"

namespace {

bool PngEncoder(CLSID* encoder) {
  UINT count = 0;
  UINT bytes = 0;
  // GDI+ reports a total byte size covering the ImageCodecInfo array and the strings it points to,
  // so the buffer is sized by bytes and not by count.
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok ||
      bytes == 0) {
    return false;
  }
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) {
    return false;
  }
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SaveClientAreaAsPng(HWND window, const wchar_t* path) {
  RECT place{};
  if (!GetClientRect(window, &place)) return false;
  // MapWindowPoints treats the RECT as two points and turns client coordinates into screen
  // coordinates, which BitBlt then reads from.
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&place), 2);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;

  CClientDC screen(nullptr);
  CDC memory;
  CBitmap picture;
  if (!memory.CreateCompatibleDC(&screen) ||
      !picture.CreateCompatibleBitmap(&screen, width, height)) {
    return false;
  }
  const HBITMAP previous = memory.SelectObject(picture.GetSafeHandle());
  const bool copied = memory.BitBlt(0, 0, width, height, &screen, place.left,
                                    place.top, SRCCOPY);
  // Restoring the previous bitmap unselects the picture before GDI+ reads it.
  memory.SelectObject(previous);

  CLSID encoder{};
  // A failed copy or a missing PNG encoder both return false, and nothing is written.
  if (!copied || !PngEncoder(&encoder)) return false;
  Gdiplus::Bitmap image(picture.GetSafeHandle(), nullptr);
  return image.Save(path, &encoder, nullptr) == Gdiplus::Ok;
}

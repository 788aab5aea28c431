#ifndef OMBRA_UI_STATIC_EX_H_
#define OMBRA_UI_STATIC_EX_H_

#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "win32/dc.h"
#include "win32/message_map.h"
#include "win32/wnd.h"

// A static control that paints its own text with GDI+: anti-aliased, in the
// default UI font, broken into lines that fit its width and centred
// vertically as a block over whatever lies behind it. It keeps hover and
// click state for its owner and can show a cursor of its own.
class StaticEx : public CStatic {
 public:
  StaticEx();
  ~StaticEx() override;

  const MessageMap* GetMessageMap() const override;
  // Makes the control transparent, owner-drawn and notifying, and at least
  // 12 points high so that one line of the default font fits.
  void PreSubclassWindow() override;
  void PaintText(CDC* dc);

 protected:
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);

  Gdiplus::Color m_textColor;
  Gdiplus::Color m_altColor;
  BOOL m_bold = FALSE;
  BOOL m_useAltColor = FALSE;
  BOOL m_underline = FALSE;
  BOOL m_hover = FALSE;
  BOOL m_tracking = FALSE;
  BOOL m_clicked = FALSE;
  HCURSOR m_cursor = nullptr;
  int m_fontSize = 0;
  std::unique_ptr<Gdiplus::Font> m_font;
  bool m_fontDirty = true;
  float m_letterSpacing = 0.0f;
  int m_lineSpacing = 4;

 private:
  // The font for painting into `dc`, built on the first paint and kept;
  // null when GDI+ cannot make one, and the text is then not drawn.
  const Gdiplus::Font* EnsureFont(CDC* dc);
  void DrawLines(Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
                 const Gdiplus::Brush& brush, const std::wstring& text,
                 const CRect& client, int lineHeight);
  void DrawCharacters(Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
                      const Gdiplus::Brush& brush, const std::wstring& text,
                      const CRect& client, int lineHeight, int spacing);
  void Repaint() { InvalidateRect(nullptr, TRUE); }
};

#endif  // OMBRA_UI_STATIC_EX_H_

/*
 * Paints the control's text with GDI+ through an off-screen buffer. PaintText seeds the buffer
 * with what lies behind the control, then builds or reuses the cached font in EnsureFont. It hands
 * the text to DrawLines or DrawCharacters; both break it with the text_layout functions and centre
 * the block with FirstLineTop. Mouse messages only update the hover, tracking and click flags and
 * ask for a repaint; painting reads none of them and chooses its colour only from m_useAltColor.
 */
#include "ui/static_ex.h"

#include <commctrl.h>

#include "ui/default_ui_font.h"
#include "ui/memory_dc.h"
#include "ui/text_layout.h"

namespace {

// SS_NOTIFY and SS_OWNERDRAW: the control paints itself and tells its
// parent about clicks.
constexpr DWORD kOwnStyles = SS_NOTIFY | SS_OWNERDRAW;
static_assert(kOwnStyles == 0x10D, "the control's own style bits");

// The minimum control height in points, converted to pixels in PreSubclassWindow.
constexpr int kMinimumHeightPoints = 12;

// Below this letter spacing the text is laid out line by line.
constexpr float kLineModeSpacing = 0.01f;

// A zero-size layout rectangle tells MeasureString to measure without any bounding width.
const Gdiplus::RectF kNoLayout(0.0f, 0.0f, 0.0f, 0.0f);

// The width of the box GDI+ measures for `text`; what counts as wrapping depends on `format`,
// which may be null.
float BoxWidth(const Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
               const std::wstring& text, const Gdiplus::StringFormat* format) {
  Gdiplus::RectF box;
  graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font,
                         kNoLayout, format, &box);
  return box.Width;
}

}  // namespace

// Opaque black for ordinary text and opaque grey as the alternative colour.
StaticEx::StaticEx()
    : m_textColor(Gdiplus::Color::MakeARGB(0xFF, 0x00, 0x00, 0x00)),
      m_altColor(Gdiplus::Color::MakeARGB(0xFF, 0x80, 0x80, 0x80)) {}

StaticEx::~StaticEx() {
  // The control owns any cursor placed in m_cursor and destroys it with itself.
  if (m_cursor != nullptr) {
    DestroyCursor(m_cursor);
    m_cursor = nullptr;
  }
}

const MessageMap* StaticEx::GetMessageMap() const {
  static const MessageEntry kEntries[] = {
      OnMessage<&StaticEx::OnDestroy>(WM_DESTROY),
      OnMessage<&StaticEx::OnEraseBkgnd>(WM_ERASEBKGND),
      OnMessage<&StaticEx::OnPaint>(WM_PAINT),
      OnMessage<&StaticEx::OnSetCursor>(WM_SETCURSOR),
      OnMessage<&StaticEx::OnMouseMove>(WM_MOUSEMOVE),
      OnMessage<&StaticEx::OnLButtonUp>(WM_LBUTTONUP),
      OnMessage<&StaticEx::OnMouseLeave>(WM_MOUSELEAVE),
      OnMessage<&StaticEx::OnMouseHover>(WM_MOUSEHOVER),
  };
  static const MessageMap kMap{CStatic::GetMessageMap(), kEntries,
                               sizeof kEntries / sizeof kEntries[0]};
  return &kMap;
}

void StaticEx::PreSubclassWindow() {
  // The transparent style makes the parent paint first, so PaintText can copy the parent's drawing
  // as its background.
  ModifyStyleEx(0, WS_EX_TRANSPARENT);
  ModifyStyle(0, kOwnStyles, SWP_FRAMECHANGED);
  {
    // The block scope releases the client context before the base class runs.
    CClientDC dc(this);
    if (dc.m_hDC != nullptr) {
      // Points to pixels at the device's vertical resolution: at 96 pixels per inch, 12 points
      // give MulDiv(12, 96, 72) = 16 pixels.
      const int minimumHeight =
          MulDiv(kMinimumHeightPoints, dc.GetDeviceCaps(LOGPIXELSY), 72);
      CRect client;
      GetClientRect(&client);
      if (client.Height() < minimumHeight) {
        // Only the height grows; SWP_NOMOVE keeps the position and the width stays as it was.
        SetWindowPos(nullptr, 0, 0, client.Width(), minimumHeight,
                     SWP_NOMOVE);
      }
    }
  }
  CStatic::PreSubclassWindow();
}

void StaticEx::OnDestroy() { CStatic::OnDestroy(); }

// The paint covers the whole control with what lies behind it, so erasing
// first would only flicker.
BOOL StaticEx::OnEraseBkgnd(CDC*) { return TRUE; }

void StaticEx::OnPaint() {
  CPaintDC dc(this);
  PaintText(&dc);
}

BOOL StaticEx::OnSetCursor(CWnd*, UINT, UINT) {
  // Without a cursor of its own, the control leaves the choice to default handling.
  if (m_cursor == nullptr) return static_cast<BOOL>(Default());
  SetCursor(m_cursor);
  return TRUE;
}

void StaticEx::OnMouseMove(UINT, CPoint) {
  // Hover tracking ends with each WM_MOUSEHOVER; asking again only after a
  // leave reports the hover once per entry of the pointer.
  if (!m_tracking) {
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof request;
    request.dwFlags = TME_HOVER | TME_LEAVE;
    request.hwndTrack = m_hWnd;
    request.dwHoverTime = HOVER_DEFAULT;
    m_tracking = _TrackMouseEvent(&request);
  }
  Default();
}

LRESULT StaticEx::OnLButtonUp(WPARAM, LPARAM) {
  // Each button release flips the click state, so two clicks restore it.
  m_clicked = !m_clicked;
  Repaint();
  return 0;
}

LRESULT StaticEx::OnMouseLeave(WPARAM, LPARAM) {
  m_tracking = FALSE;
  m_hover = FALSE;
  Repaint();
  return 0;
}

LRESULT StaticEx::OnMouseHover(WPARAM, LPARAM) {
  m_hover = TRUE;
  Repaint();
  return 0;
}

void StaticEx::PaintText(CDC* dc) {
  // A hidden or empty control draws nothing, and then no buffer or font is made.
  if ((GetStyle() & WS_VISIBLE) == 0) return;
  CString text;
  GetWindowText(text);
  if (text.IsEmpty()) return;
  CRect client;
  GetClientRect(&client);

  // The buffer copies itself to `dc` when it is destroyed, including on the early return below;
  // the target then receives back its own unchanged background.
  CMemoryDC buffer(dc, client);
  // Seeds the buffer with the parent's drawing behind the transparent
  // control; nothing is filled.
  buffer.BitBlt(0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
  // Declared after the buffer, so it is destroyed first and its drawing is finished before the
  // buffer reaches the target.
  Gdiplus::Graphics graphics(buffer.m_hDC);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintSystemDefault);

  const Gdiplus::Font* font = EnsureFont(dc);
  if (font == nullptr) return;
  const Gdiplus::SolidBrush brush(m_useAltColor ? m_altColor : m_textColor);
  // The spacing is rounded to whole pixels before the mode is chosen: 0.4 gives 0 and line mode,
  // while 0.6 gives 1 and character mode.
  const int spacing = static_cast<int>(m_letterSpacing + 0.5f);
  // Line height is rounded to whole pixels so that line positions stay integral.
  const int lineHeight = static_cast<int>(font->GetHeight(&graphics) + 0.5f);
  const std::wstring lines(text.GetString());
  if (static_cast<float>(spacing) < kLineModeSpacing) {
    DrawLines(graphics, *font, brush, lines, client, lineHeight);
  } else {
    DrawCharacters(graphics, *font, brush, lines, client, lineHeight, spacing);
  }
}

const Gdiplus::Font* StaticEx::EnsureFont(CDC* dc) {
  // The cached font is reused until something marks it dirty; a failed build leaves it dirty, so
  // the next paint tries again.
  if (!m_fontDirty && m_font != nullptr) return m_font.get();
  LOGFONTW description = GetDefaultUiFont();
  description.lfUnderline = LOBYTE(m_underline);
  if (m_bold) description.lfWeight = FW_BOLD;
  if (m_fontSize > 0) {
    // A negative height asks for that many pixels of character height: 10 points at 96 pixels per
    // inch give -MulDiv(10, 96, 72) = -13.
    description.lfHeight =
        -MulDiv(m_fontSize, dc->GetDeviceCaps(LOGPIXELSY), 72);
  }
  m_font.reset(new Gdiplus::Font(dc->m_hDC, &description));
  if (m_font->GetLastStatus() != Gdiplus::Ok) {
    m_font.reset();
    return nullptr;
  }
  m_fontDirty = false;
  return m_font.get();
}

void StaticEx::DrawLines(Gdiplus::Graphics& graphics,
                         const Gdiplus::Font& font,
                         const Gdiplus::Brush& brush, const std::wstring& text,
                         const CRect& client, int lineHeight) {
  // No-wrap measuring gives each candidate line's width on one line, which is what
  // BreakLinesToWidth compares against the client width.
  const Gdiplus::StringFormat measureFormat(Gdiplus::StringFormatFlagsNoWrap,
                                            LANG_NEUTRAL);
  const std::vector<std::wstring> lines = BreakLinesToWidth(
      text, static_cast<float>(client.Width()),
      [&](const std::wstring& line) {
        return BoxWidth(graphics, font, line, &measureFormat);
      });
  Gdiplus::StringFormat drawFormat(0, LANG_NEUTRAL);
  drawFormat.SetAlignment(Gdiplus::StringAlignmentNear);
  drawFormat.SetLineAlignment(Gdiplus::StringAlignmentNear);
  int y = FirstLineTop(client.Height(), static_cast<int>(lines.size()),
                       lineHeight, m_lineSpacing);
  for (const std::wstring& line : lines) {
    // Each line gets its own one-line rectangle across the full width; lines are stepped by
    // lineHeight plus m_lineSpacing.
    const Gdiplus::RectF layout(0.0f, static_cast<float>(y),
                                static_cast<float>(client.Width()),
                                static_cast<float>(lineHeight));
    graphics.DrawString(line.c_str(), static_cast<INT>(line.size()), &font,
                        layout, &drawFormat, &brush);
    y += lineHeight + m_lineSpacing;
  }
}

void StaticEx::DrawCharacters(Gdiplus::Graphics& graphics,
                              const Gdiplus::Font& font,
                              const Gdiplus::Brush& brush,
                              const std::wstring& text, const CRect& client,
                              int lineHeight, int spacing) {
  const std::vector<std::wstring> lines = BreakLinesByCharacter(
      text, static_cast<float>(client.Width()), spacing,
      [&](const std::wstring& ch) {
        return BoxWidth(graphics, font, ch, nullptr);
      });
  const Gdiplus::StringFormat measureFormat(Gdiplus::StringFormatFlagsNoWrap,
                                            LANG_NEUTRAL);
  int y = FirstLineTop(client.Height(), static_cast<int>(lines.size()),
                       lineHeight, m_lineSpacing);
  for (const std::wstring& line : lines) {
    int x = 0;
    for (const wchar_t ch : line) {
      // The advance uses the truncated no-wrap width plus the rounded spacing, so x stays a whole
      // number of pixels.
      const float width = BoxWidth(graphics, font, std::wstring(1, ch),
                                   &measureFormat);
      // A zero-size rectangle places the character at (x, y) with neither clipping nor wrapping.
      const Gdiplus::RectF layout(static_cast<float>(x), static_cast<float>(y),
                                  0.0f, 0.0f);
      graphics.DrawString(&ch, 1, &font, layout, nullptr, &brush);
      x += static_cast<int>(width) + spacing;
    }
    y += lineHeight + m_lineSpacing;
  }
}

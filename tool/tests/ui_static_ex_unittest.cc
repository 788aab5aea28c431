/*
 * Checks StaticEx, a static control subclassed to draw its own text. The tests cover how its
 * tracking, hover and click flags follow a sequence of mouse messages, and how subclassing
 * restyles the window and grows it to at least one line's height. They also check that PaintText
 * leaves marks only for non-empty text in a visible control. Each case builds a child of a hidden
 * parent, subclasses it and inspects the result. A probe subclass exposes the protected flags.
 */
#include "ui/static_ex.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui_test_window.h"
#include "ui/gdiplus_session.h"
#include "win32/dc.h"

namespace {

// The control paints with GDI+, which the program starts the same way.
const GdiplusSession gdiplus;

// Reads the control's state.
class StaticExProbe : public StaticEx {
 public:
  using StaticEx::m_clicked;
  using StaticEx::m_hover;
  using StaticEx::m_tracking;
};

// The controls are visible children of a hidden window: they carry
// WS_VISIBLE as in the dialog without the wait for a window on screen.
constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;

// Each test gets its own hidden 200 x 100 parent; the test's child window is local to the test
// body and goes before the parent does.
template <class Case>
class ControlTest : public testing::TestWithParam<Case> {
 protected:
  HWND parent() const { return m_parent.get(); }

 private:
  TestWindow m_parent{L"STATIC", WS_POPUP, {0, 0, 200, 100}};
};

// Messages sent in order to the control, and the three flags expected after the last one.
struct MouseCase {
  std::vector<UINT> messages;
  BOOL tracking;
  BOOL hover;
  BOOL clicked;
};

using StaticExMouseTest = ControlTest<MouseCase>;

TEST_P(StaticExMouseTest, FollowsTheStateTable) {
  TestWindow window(L"STATIC", kVisibleChild, {0, 0, 100, 20}, L"",
                    parent());
  StaticExProbe control;
  ASSERT_TRUE(control.SubclassWindow(window.get()));
  // Every message carries zero parameters, so each mouse message reports the point (0,0).
  for (const UINT message : GetParam().messages) {
    SendMessageW(window.get(), message, 0, 0);
  }
  EXPECT_EQ(this->GetParam().tracking, control.m_tracking);
  EXPECT_EQ(this->GetParam().hover, control.m_hover);
  EXPECT_EQ(this->GetParam().clicked, control.m_clicked);
}

// A move starts tracking, a hover sets hover, and a leave clears both; each button-up toggles
// clicked, so two leave it FALSE; a leave does not reset clicked.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticExMouseTest,
    testing::Values(
        MouseCase{{}, FALSE, FALSE, FALSE},
        MouseCase{{WM_MOUSEMOVE}, TRUE, FALSE, FALSE},
        MouseCase{{WM_MOUSEMOVE, WM_MOUSEHOVER}, TRUE, TRUE, FALSE},
        MouseCase{{WM_MOUSEMOVE, WM_MOUSEHOVER, WM_MOUSEMOVE}, TRUE, TRUE,
                  FALSE},
        MouseCase{{WM_MOUSEMOVE, WM_MOUSEHOVER, WM_MOUSELEAVE}, FALSE, FALSE,
                  FALSE},
        // After a leave the next move asks for tracking again.
        MouseCase{{WM_MOUSEMOVE, WM_MOUSELEAVE, WM_MOUSEMOVE}, TRUE, FALSE,
                  FALSE},
        MouseCase{{WM_LBUTTONUP}, FALSE, FALSE, TRUE},
        MouseCase{{WM_LBUTTONUP, WM_LBUTTONUP}, FALSE, FALSE, FALSE},
        MouseCase{{WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSELEAVE}, FALSE, FALSE,
                  TRUE}));

// The height the window is created with, and the height it should have after subclassing.
struct HeightCase {
  int height;
  int expected;
};

using StaticExSubclassTest = ControlTest<HeightCase>;

TEST_P(StaticExSubclassTest, MakesRoomForOneLineAndPaintsItself) {
  {
    CClientDC screen(nullptr);
    // The expected heights are pixel values that hold only at 96 dots per inch, so the test stops
    // on other screens.
    ASSERT_EQ(96, screen.GetDeviceCaps(LOGPIXELSY))
        << "the heights assume 96 dots per inch";
  }
  TestWindow window(L"STATIC", kVisibleChild,
                    {10, 20, 60, 20 + GetParam().height}, L"", parent());
  StaticEx control;
  ASSERT_TRUE(control.SubclassWindow(window.get()));

  RECT place{};
  GetWindowRect(window.get(), &place);
  // The window rectangle comes in screen coordinates; a RECT is two POINTs, so both corners are
  // mapped into the parent's client area.
  MapWindowPoints(HWND_DESKTOP, parent(), reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(10, place.left);
  EXPECT_EQ(20, place.top);
  EXPECT_EQ(50, place.right - place.left);
  // 13 grows to 16, while 16 and 20 stay: the height is raised to one line and never shrunk.
  EXPECT_EQ(GetParam().expected, place.bottom - place.top);
  // SS_TYPEMASK isolates the type bits, so this shows the type became owner-draw while SS_NOTIFY
  // was added.
  EXPECT_EQ(static_cast<DWORD>(SS_NOTIFY | SS_OWNERDRAW),
            control.GetStyle() & (SS_NOTIFY | SS_TYPEMASK));
  EXPECT_TRUE(control.GetExStyle() & WS_EX_TRANSPARENT);
}

// 12 points at 96 dots per inch are 16 pixels.
INSTANTIATE_TEST_SUITE_P(Cases, StaticExSubclassTest,
                         testing::Values(HeightCase{13, 16}, HeightCase{16, 16},
                                         HeightCase{20, 20}));

constexpr COLORREF kBackground = RGB(0xFF, 0xFF, 0xFF);

// A white bitmap the size of the control to paint into.
class PaintTarget {
 public:
  PaintTarget(int width, int height) {
    CClientDC screen(nullptr);
    m_dc.CreateCompatibleDC(&screen);
    m_bitmap.CreateCompatibleBitmap(&screen, width, height);
    m_previous = m_dc.SelectObject(m_bitmap.GetSafeHandle());
    const RECT all{0, 0, width, height};
    const HBRUSH white = CreateSolidBrush(kBackground);
    FillRect(m_dc.m_hDC, &all, white);
    DeleteObject(white);
  }
  ~PaintTarget() { m_dc.SelectObject(m_previous); }

  CDC* dc() { return &m_dc; }
  // Pixels that are no longer the background.
  int ChangedPixels(int width, int height) const {
    // Compares every pixel with GetPixel, one call each: 80 x 24 = 1920 calls for the paint cases.
    int changed = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (GetPixel(m_dc.m_hDC, x, y) != kBackground) ++changed;
      }
    }
    return changed;
  }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HBITMAP m_previous = nullptr;
};

struct PaintCase {
  const wchar_t* text;
  DWORD style;
  bool draws;
};

using StaticExPaintTest = ControlTest<PaintCase>;

// PaintText is called straight on the bitmap's DC, with no WM_PAINT, so only its own output can
// change a pixel.
TEST_P(StaticExPaintTest, DrawsOnlyAVisibleText) {
  TestWindow window(L"STATIC", GetParam().style, {0, 0, 80, 24},
                    GetParam().text, parent());
  StaticEx control;
  ASSERT_TRUE(control.SubclassWindow(window.get()));
  PaintTarget target(80, 24);
  control.PaintText(target.dc());
  EXPECT_EQ(GetParam().draws, target.ChangedPixels(80, 24) > 0);
}

// Text in a visible control leaves marks; empty text, or a control without WS_VISIBLE, leaves the
// bitmap white.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticExPaintTest,
    testing::Values(PaintCase{L"1A2B", kVisibleChild, true},
                    PaintCase{L"", kVisibleChild, false},
                    PaintCase{L"1A2B", WS_CHILD, false}));

}  // namespace

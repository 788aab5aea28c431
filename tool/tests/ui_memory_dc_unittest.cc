/*
 * Checks CMemoryDC against an off-screen white bitmap. Drawing into the buffer must not reach the
 * target until the buffer is destroyed, and then only inside the buffer's area, at the same
 * coordinates. A buffer given no area covers the target's clip box. A printing target is drawn
 * into directly and stays usable afterwards.
 */
#include "ui/memory_dc.h"

#include <gtest/gtest.h>

#include "win32/dc.h"

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kSize = 20;

// Each call creates its own brush and deletes it afterwards, so no GDI object outlives the fill.
void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A white 20 x 20 bitmap standing in for a window's paint context.
class TargetTest : public testing::Test {
 protected:
  // The previous bitmap is kept so the destructor can select it back before m_bitmap is destroyed.
  TargetTest() {
    CClientDC screen(nullptr);
    m_target.CreateCompatibleDC(&screen);
    m_bitmap.CreateCompatibleBitmap(&screen, kSize, kSize);
    m_previous = m_target.SelectObject(m_bitmap.GetSafeHandle());
    Fill(m_target.m_hDC, {0, 0, kSize, kSize}, kWhite);
  }
  ~TargetTest() override { m_target.SelectObject(m_previous); }

  COLORREF At(int x, int y) const { return GetPixel(m_target.m_hDC, x, y); }

  CDC m_target;
  CBitmap m_bitmap;
  HBITMAP m_previous = nullptr;
};

TEST_F(TargetTest, ReachesTheTargetInTheTargetsCoordinatesWhenDestroyed) {
  {
    CMemoryDC buffer(&m_target, CRect(5, 5, 15, 15));
    Fill(buffer.m_hDC, {5, 5, 15, 15}, kBlack);
    // The centre is still white while the buffer lives, because drawing goes to the buffer until
    // it is destroyed.
    EXPECT_EQ(kWhite, At(10, 10));
  }
  // The fill covers 5..14 in both directions; (4,4) and (15,15) lie just outside because a RECT's
  // right and bottom edges are exclusive.
  EXPECT_EQ(kBlack, At(5, 5));
  EXPECT_EQ(kBlack, At(14, 14));
  EXPECT_EQ(kWhite, At(4, 4));
  EXPECT_EQ(kWhite, At(15, 15));
}

TEST_F(TargetTest, AnEmptyAreaStandsForTheClipBox) {
  {
    CMemoryDC buffer(&m_target);
    Fill(buffer.m_hDC, {0, 0, kSize, kSize}, kBlack);
  }
  EXPECT_EQ(kBlack, At(0, 0));
  EXPECT_EQ(kBlack, At(kSize - 1, kSize - 1));
}

TEST_F(TargetTest, DrawsStraightIntoAPrintingTargetAndLeavesItOpen) {
  // Marked as printing before the buffer is built, which is what the buffer checks.
  m_target.m_bPrinting = TRUE;
  {
    CMemoryDC buffer(&m_target, CRect(5, 5, 15, 15));
    Fill(buffer.m_hDC, {0, 0, 4, 4}, kBlack);
    // A fill at (0,0), outside the given area, lands at once: here the buffer draws straight into
    // the target.
    EXPECT_EQ(kBlack, At(0, 0));
  }
  // The target's context survives the buffer: it can still be drawn in.
  Fill(m_target.m_hDC, {0, 0, 4, 4}, kWhite);
  EXPECT_EQ(kWhite, At(0, 0));
}

}  // namespace

#include "ui/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui_test_window.h"

namespace {

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return L"<not opened>";
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

class ClipboardTextTest : public testing::Test {
 protected:
  TestWindow m_owner{L"STATIC", WS_POPUP, {0, 0, 10, 10}};
  TestWindow m_other{L"STATIC", WS_POPUP, {0, 0, 10, 10}};
};

TEST_F(ClipboardTextTest, PutsExactlyTheTextAsUnicodeText) {
  for (const wchar_t* text : {L"1A2B3C", L"FFFFFFFFFFFFFFFF", L"序列号"}) {
    EXPECT_EQ(ClipboardResult::kCopied,
              CopyTextToClipboard(m_owner.get(), text));
    EXPECT_EQ(text, ClipboardText(m_owner.get()));
  }
}

TEST_F(ClipboardTextTest, LeavesAClipboardThatIsOpenElsewhere) {
  ASSERT_EQ(ClipboardResult::kCopied,
            CopyTextToClipboard(m_owner.get(), L"before"));
  ASSERT_TRUE(OpenClipboard(m_other.get()));
  EXPECT_EQ(ClipboardResult::kNotOpened,
            CopyTextToClipboard(m_owner.get(), L"after"));
  CloseClipboard();
  EXPECT_EQ(L"before", ClipboardText(m_owner.get()));
}

}  // namespace

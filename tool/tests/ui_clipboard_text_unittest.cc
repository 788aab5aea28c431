/*
 * Checks CopyTextToClipboard against the real clipboard, using two hidden popup windows as
 * clipboard owners.
 */
#include "ui/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/clipboard_reader.h"
#include "tests/ui_test_window.h"

namespace {

class ClipboardTextTest : public testing::Test {
 protected:
  TestWindow m_owner{L"STATIC", WS_POPUP, {0, 0, 10, 10}};
  // A second window holds the clipboard open, so a copy by m_owner finds it taken.
  TestWindow m_other{L"STATIC", WS_POPUP, {0, 0, 10, 10}};
};

TEST_F(ClipboardTextTest, PutsExactlyTheTextAsUnicodeText) {
  // Hexadecimal digits, sixteen F digits and Chinese text must each come back exactly as given.
  for (const wchar_t* text : {L"1A2B3C", L"FFFFFFFFFFFFFFFF", L"序列号"}) {
    EXPECT_EQ(ClipboardResult::kCopied,
              CopyTextToClipboard(m_owner.get(), text));
    EXPECT_EQ(text, ReadClipboardText(m_owner.get()));
  }
}

TEST_F(ClipboardTextTest, LeavesAClipboardThatIsOpenElsewhere) {
  ASSERT_EQ(ClipboardResult::kCopied,
            CopyTextToClipboard(m_owner.get(), L"before"));
  ASSERT_TRUE(OpenClipboard(m_other.get()));
  EXPECT_EQ(ClipboardResult::kNotOpened,
            CopyTextToClipboard(m_owner.get(), L"after"));
  // The clipboard is closed before the read-back so that ReadClipboardText can open it; the
  // earlier text must be unchanged.
  CloseClipboard();
  EXPECT_EQ(L"before", ReadClipboardText(m_owner.get()));
}

}  // namespace

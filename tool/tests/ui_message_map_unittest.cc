/*
 * Checks message-map dispatch on a subclassed system window. A derived class's map chains to its
 * base's map, which chains to CWnd's. A message is answered by the most derived entry that binds
 * it. Commands must match both notification code and control id. Default hands a message on to the
 * window's own procedure, and destroying the window detaches the object.
 */
#include "win32/message_map.h"

#include <gtest/gtest.h>

#include "tests/ui_test_window.h"
#include "win32/wnd.h"

namespace {

constexpr UINT kAsked = WM_APP + 1;
constexpr UINT kOnlyInBase = WM_APP + 2;
constexpr UINT kButtonId = 42;

class BaseWindow : public CWnd {
 public:
  const MessageMap* GetMessageMap() const override {
    static const MessageEntry kEntries[] = {
        OnMessage<&BaseWindow::OnAsked>(kAsked),
        OnMessage<&BaseWindow::OnOnlyInBase>(kOnlyInBase),
    };
    // Each map is a function-local static built once; its first field points at the base class's
    // map, which forms the chain the lookup walks.
    static const MessageMap kMap{CWnd::GetMessageMap(), kEntries,
                                 sizeof kEntries / sizeof kEntries[0]};
    return &kMap;
  }

 protected:
  LRESULT OnAsked(WPARAM, LPARAM) { return 1; }
  LRESULT OnOnlyInBase(WPARAM wParam, LPARAM lParam) {
    return static_cast<LRESULT>(wParam + lParam);
  }
};

// Overrides one of its base's entries and hands WM_GETTEXTLENGTH on after
// sending its window a message of its own.
class DerivedWindow : public BaseWindow {
 public:
  const MessageMap* GetMessageMap() const override {
    static const MessageEntry kEntries[] = {
        OnMessage<&DerivedWindow::OnAsked>(kAsked),
        OnMessage<&DerivedWindow::OnGetTextLength>(WM_GETTEXTLENGTH),
        OnCommand<&DerivedWindow::OnButton>(BN_CLICKED, kButtonId),
    };
    static const MessageMap kMap{BaseWindow::GetMessageMap(), kEntries,
                                 sizeof kEntries / sizeof kEntries[0]};
    return &kMap;
  }

  int clicks = 0;

 protected:
  LRESULT OnAsked(WPARAM, LPARAM) { return 2; }
  LRESULT OnGetTextLength(WPARAM, LPARAM) {
    SendMessage(kOnlyInBase, 1, 2);
    return Default() * 10;
  }
  void OnButton() { ++clicks; }
};

class MessageMapTest : public testing::Test {
 protected:
  // The window is created before the object that subclasses it, and its text "four" gives the 4
  // the text tests expect.
  MessageMapTest() : m_window(L"STATIC", WS_POPUP, {0, 0, 10, 10}, L"four") {
    m_control.SubclassWindow(m_window.get());
  }

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(m_window.get(), message, wParam, lParam);
  }

  TestWindow m_window;
  DerivedWindow m_control;
};

TEST_F(MessageMapTest, TheMostDerivedEntryWins) { EXPECT_EQ(2, Send(kAsked)); }

TEST_F(MessageMapTest, BaseEntriesAnswerWhatTheDerivedClassLeaves) {
  // The derived map has no entry for kOnlyInBase, so the base handler answers with 3 + 4 = 7.
  EXPECT_EQ(7, Send(kOnlyInBase, 3, 4));
}

// The nested send of kOnlyInBase comes first, yet Default must still answer WM_GETTEXTLENGTH:
// "four" has length 4, and 4 x 10 = 40.
TEST_F(MessageMapTest, DefaultAnswersTheOuterMessageAfterNestedOnes) {
  EXPECT_EQ(40, Send(WM_GETTEXTLENGTH));
}

TEST_F(MessageMapTest, UnboundMessagesGetTheWindowsOwnHandling) {
  wchar_t text[16] = {};
  // WM_GETTEXT has no entry in any map, so the static control's own procedure copies the text and
  // returns its length.
  EXPECT_EQ(4, Send(WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)));
  EXPECT_STREQ(L"four", text);
}

// Only the first message matches both id 42 and BN_CLICKED; a different id or a different code is
// ignored, so clicks ends at 1.
TEST_F(MessageMapTest, CommandsMatchTheirCodeAndControl) {
  Send(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED));
  Send(WM_COMMAND, MAKEWPARAM(kButtonId + 1, BN_CLICKED));
  Send(WM_COMMAND, MAKEWPARAM(kButtonId, BN_DOUBLECLICKED));
  EXPECT_EQ(1, m_control.clicks);
}

TEST_F(MessageMapTest, DestroyingTheWindowReleasesTheObject) {
  DestroyWindow(m_window.get());
  // After DestroyWindow the object no longer holds the handle.
  EXPECT_EQ(nullptr, m_control.m_hWnd);
}

}  // namespace

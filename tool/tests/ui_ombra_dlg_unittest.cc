// The main dialog run modally inside the test, for what cannot be seen
// from another process: its system menu, its icons and the copy button's
// answer to a missing drive code.
#include "ui/ombra_dlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/gdiplus_session.h"
#include "win32/app.h"
#include "win32/resource_module.h"

namespace {

// A namespace-scope session, so GDI+ is running before any test shows the dialog.
const GdiplusSession gdiplus;

// What runs inside the dialog's modal loop, once the dialog is up.
struct Inspection {
  const CWnd* dialog = nullptr;
  std::function<void(HWND)> inspect;
};
// Global because the timer callback takes no user data; RunAndInspect fills it before each
// DoModal.
Inspection g_inspection;

// The timer keeps firing inside the modal loop until the dialog has a visible window. It is killed
// before the inspection so the inspection runs once, and then IDCANCEL is posted so DoModal
// returns.
void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND dialog = g_inspection.dialog->m_hWnd;
  if (dialog == nullptr || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_inspection.inspect(dialog);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Runs `dialog` until `inspect` has seen it; returns the dialog's result.
INT_PTR RunAndInspect(CDialog& dialog, std::function<void(HWND)> inspect) {
  g_inspection = {&dialog, std::move(inspect)};
  // A thread timer with no window, ticking every 50 ms; the modal loop's message pump dispatches
  // it, and its system-chosen id comes back as the callback's timer argument.
  SetTimer(nullptr, 0, 50, &InspectAndClose);
  return dialog.DoModal();
}

std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

TEST(OmbraDlgTest, EndsTheSystemMenuWithTheAboutItem) {
  COmbraDlg dialog;
  EXPECT_EQ(IDCANCEL, RunAndInspect(dialog, [](HWND window) {
              const HMENU menu = GetSystemMenu(window, FALSE);
              ASSERT_NE(nullptr, menu);
              const int count = GetMenuItemCount(menu);
              ASSERT_GE(count, 2);
              // The two last items must be a separator followed by the about item.
              EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) &
                          MF_SEPARATOR);
              EXPECT_EQ(static_cast<UINT>(IDM_ABOUTBOX),
                        GetMenuItemID(menu, count - 1));
              wchar_t text[64] = {};
              GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
              EXPECT_STREQ(L"关于 Ombra(&A)...", text);
            }));
}

TEST(OmbraDlgTest, ShowsAndDragsTheProgramsIcon) {
  // LoadIconW returns the shared handle of a resource icon, so equal handles show the dialog set
  // this very icon for all three queries.
  const HICON icon =
      LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_NE(nullptr, icon);
  COmbraDlg dialog;
  RunAndInspect(dialog, [icon](HWND window) {
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon),
              SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon),
              SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon),
              SendMessageW(window, WM_QUERYDRAGICON, 0, 0));
  });
}

class MissingCodeTest : public testing::TestWithParam<const wchar_t*> {};

// A drive code of 0 shows as 序列号为空; an empty field means the same.
TEST_P(MissingCodeTest, CopiesNothing) {
  COmbraDlg dialog;
  RunAndInspect(dialog, [](HWND window) {
    SetDlgItemTextW(window, IDC_DRIVE_CODE, GetParam());
    ASSERT_TRUE(OpenClipboard(window));
    // The clipboard is emptied first, so finding no Unicode text afterwards shows the click copied
    // nothing.
    EmptyClipboard();
    CloseClipboard();
    // BM_CLICK clicks the copy button as a user would, so the dialog's own handler runs.
    SendMessageW(GetDlgItem(window, IDC_COPY_SERIAL), BM_CLICK, 0, 0);
    EXPECT_EQ(L"序列号为空。", TextOf(window, IDC_STATUS));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingCodeTest,
                         testing::Values(L"序列号为空", L""));

constexpr UINT kAppCommand = 0x7F00;

// Binds kAppCommand with notification code 0 in an application-level map, counting each time it
// arrives.
class CommandCountingApp : public CWinApp {
 public:
  const MessageMap* GetMessageMap() const override {
    static const MessageEntry kEntries[] = {
        OnCommand<&CommandCountingApp::OnAppCommand>(0, kAppCommand),
    };
    static const MessageMap kMap{CWinApp::GetMessageMap(), kEntries,
                                 sizeof kEntries / sizeof kEntries[0]};
    return &kMap;
  }
  int commands = 0;

 private:
  void OnAppCommand() { ++commands; }
};

TEST(DialogCommandTest, CommandsNoDialogBindsGoToTheApplication) {
  CommandCountingApp app;
  // The about box's map adds no entries, so the command can only be answered further along the
  // routing.
  CAboutDlg about;
  RunAndInspect(about, [](HWND window) {
    // Sent synchronously during the inspection, so it is handled before the posted cancel closes
    // the dialog.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(kAppCommand, 0), 0);
  });
  EXPECT_EQ(1, app.commands);
}

}  // namespace

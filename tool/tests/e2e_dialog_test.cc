// Starts the real Ombra.exe and works its dialog from outside, as a user
// would: reads the fields, presses the copy button, opens the about box
// from the system menu and closes the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>

#include "tests/clipboard_reader.h"
#include "tests/e2e_ombra_process.h"
#include "tests/e2e_wine_fonts.h"
#include "tests/e2e_window_capture.h"
#include "ui/gdiplus_session.h"

namespace {

const GdiplusSession gdiplus;

constexpr int kDriveLetter = 1001;
constexpr int kDriveCode = 1003;
constexpr int kModel = 1005;
constexpr int kVolume = 1007;
constexpr int kCopyButton = 1008;
constexpr int kStatus = 1009;

constexpr wchar_t kNoCode[] = L"序列号为空";

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// The drive code of a drive that answers with no serial: the volume serial
// number's hexadecimal digits read as base-36 digits. Each hexadecimal
// digit has the same value in base 36.
std::wstring ExpectedDriveCode(DWORD volumeSerial) {
  uint64_t value = 0;
  for (int shift = 28; shift >= 0; shift -= 4) {
    value = value * 36 + ((volumeSerial >> shift) & 0xF);
  }
  if (value == 0) return kNoCode;
  wchar_t digits[32] = {};
  swprintf(digits, 32, L"%llX", static_cast<unsigned long long>(value));
  return digits;
}

std::wstring ExpectedVolume(const wchar_t* root) {
  wchar_t fileSystem[MAX_PATH] = {};
  GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr,
                        fileSystem, MAX_PATH);
  ULARGE_INTEGER total{};
  GetDiskFreeSpaceExW(root, nullptr, &total, nullptr);
  wchar_t text[MAX_PATH + 64] = {};
  swprintf(text, MAX_PATH + 64, L"%ls / %.2f GB", fileSystem,
           static_cast<double>(total.QuadPart) / (1u << 30));
  return text;
}

DWORD VolumeSerial(const wchar_t* root) {
  DWORD serial = 0;
  GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr,
                        0);
  return serial;
}

bool WriteClipboard(const wchar_t* text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool set = false;
  if (void* memory = block ? GlobalLock(block) : nullptr) {
    memcpy(memory, text, bytes);
    GlobalUnlock(block);
    set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  }
  if (!set && block) GlobalFree(block);
  CloseClipboard();
  return set;
}

// Lets the program paint what it was just told, before a screenshot.
void LetItPaint(HWND window) {
  Sleep(300);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

class OmbraDialogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SubstituteDialogFaces()); }

  void SetUp() override {
    ASSERT_TRUE(m_program.IsStarted())
        << "cannot start " << testing::PrintToString(StartPath());
    m_dialog = m_program.WaitForDialog(L"Ombra");
    ASSERT_NE(nullptr, m_dialog) << "the dialog did not show up";
  }

  // The close box ends the dialog, and with it the program.
  void TearDown() override {
    if (m_dialog == nullptr) return;
    PostMessageW(m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD exitCode = 1;
    EXPECT_TRUE(m_program.WaitForExit(&exitCode));
    EXPECT_EQ(0u, exitCode);
  }

  std::wstring Field(int id) const { return TextOf(GetDlgItem(m_dialog, id)); }

  // The program is started from a lower-case drive letter, which the
  // dialog shows in upper case.
  static std::wstring StartPath() {
    std::wstring path = OmbraProcess::ProgramPath();
    path[0] = static_cast<wchar_t>(towlower(path[0]));
    return path;
  }
  static std::wstring ProgramRoot() { return StartPath().substr(0, 1) + L":\\"; }

  OmbraProcess m_program{StartPath()};
  HWND m_dialog = nullptr;
};

TEST_F(OmbraDialogTest, ShowsTheDriveItWasStartedFrom) {
  const std::wstring root = ProgramRoot();
  ASSERT_TRUE(iswlower(root[0]));
  const wchar_t letter = static_cast<wchar_t>(towupper(root[0]));
  EXPECT_EQ(std::wstring(1, letter) + L":", Field(kDriveLetter));
  // No drive answers with a serial under wine, so the code comes from the
  // volume serial number.
  EXPECT_EQ(ExpectedDriveCode(VolumeSerial(root.c_str())), Field(kDriveCode));
  EXPECT_EQ(ExpectedVolume(root.c_str()), Field(kVolume));
  EXPECT_EQ(L"", Field(kStatus));
  RecordProperty("model", testing::PrintToString(Field(kModel)));
}

TEST_F(OmbraDialogTest, TheDriveCodeIsShownByTheTextControl) {
  const HWND code = GetDlgItem(m_dialog, kDriveCode);
  const LONG_PTR style = GetWindowLongPtrW(code, GWL_STYLE);
  EXPECT_EQ(SS_NOTIFY | SS_OWNERDRAW, style & (SS_NOTIFY | SS_TYPEMASK));
  EXPECT_TRUE(GetWindowLongPtrW(code, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  RECT client{};
  GetClientRect(code, &client);
  EXPECT_GE(client.bottom, 16) << "12 points at 96 dots per inch";
}

TEST_F(OmbraDialogTest, CopyPutsTheShownCodeOnTheClipboard) {
  constexpr wchar_t kBefore[] = L"clipboard before the copy";
  ASSERT_TRUE(WriteClipboard(kBefore));
  const std::wstring code = Field(kDriveCode);

  SendMessageW(GetDlgItem(m_dialog, kCopyButton), BM_CLICK, 0, 0);

  if (code == kNoCode) {
    EXPECT_EQ(L"序列号为空。", Field(kStatus));
    EXPECT_EQ(kBefore, ReadClipboardText(nullptr));
  } else {
    EXPECT_EQ(L"序列号复制成功。", Field(kStatus));
    EXPECT_EQ(code, ReadClipboardText(nullptr));
  }
  LetItPaint(m_dialog);
  EXPECT_TRUE(SaveClientAreaAsPng(m_dialog, L"e2e_dialog.png"));
}

TEST_F(OmbraDialogTest, EscapeEndsTheProgram) {
  // The copy button is the dialog's one tab stop, so it has the focus.
  const HWND focused = GetDlgItem(m_dialog, kCopyButton);
  PostMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(focused, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_TRUE(m_program.WaitForClosed(m_dialog));
}

BOOL CALLBACK FindText(HWND child, LPARAM wanted) {
  auto& search = *reinterpret_cast<std::pair<const wchar_t*, bool>*>(wanted);
  if (TextOf(child) == search.first) search.second = true;
  return !search.second;
}

bool HasChildText(HWND window, const wchar_t* text) {
  std::pair<const wchar_t*, bool> search{text, false};
  EnumChildWindows(window, &FindText, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

TEST_F(OmbraDialogTest, TheAboutCommandOpensTheAboutBox) {
  // The system keeps the low four bits of a command for itself.
  for (const WPARAM command : {0x0010, 0x001F}) {
    SCOPED_TRACE(command);
    PostMessageW(m_dialog, WM_SYSCOMMAND, command, 0);
    const HWND about = m_program.WaitForDialog(L"关于 Ombra");
    ASSERT_NE(nullptr, about);
    EXPECT_EQ(m_dialog, GetWindow(about, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(m_dialog)) << "the about box is modal";
    EXPECT_TRUE(HasChildText(about, L"Ombra，版本 1.0"));
    if (command == 0x0010) {
      LetItPaint(about);
      EXPECT_TRUE(SaveClientAreaAsPng(about, L"e2e_about.png"));
    }
    PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(about, IDOK)));
    EXPECT_TRUE(m_program.WaitForClosed(about));
    EXPECT_TRUE(IsWindowEnabled(m_dialog));
  }
}

}  // namespace

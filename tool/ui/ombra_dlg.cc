/*
 * Fills the main dialog once, in OnInitDialog. The program's own path gives a drive letter. From
 * that letter, ShowDrive fills in the drive code and model through DriveSerialReader, and
 * ShowVolume fills in the file system and capacity. The message map sends system commands,
 * painting, drag-icon queries and the copy button to the handlers below. OnCopySerial reads the
 * code back from the StaticEx control and shows the clipboard outcome on the status line. The one
 * icon loaded by the constructor serves the title bar, the minimised paint and the drag cursor.
 */
#include "ui/ombra_dlg.h"

#include <cwchar>
#include <string>

#include "drive/drive_serial_reader.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/clipboard_text.h"
#include "ui/drive_texts.h"
#include "win32/dc.h"
#include "win32/resource_module.h"

namespace {

// System commands keep their low four bits for the system's own use.
constexpr UINT kSystemCommandMask = 0xFFF0;

}  // namespace

// The icon comes from the resource module, so IDR_MAINFRAME must be present there; LoadIconW
// returns null otherwise, and SetIcon and DrawIcon then have nothing to show.
COmbraDlg::COmbraDlg(CWnd* parent)
    : CDialogEx(IDD_OMBRA_DIALOG, parent),
      m_hIcon(LoadIconW(AfxGetResourceHandle(),
                        MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

// The table is built once, on the first call, and chained to CDialogEx's map, so messages not
// listed here fall through to the base dialog.
const MessageMap* COmbraDlg::GetMessageMap() const {
  static const MessageEntry kEntries[] = {
      OnMessage<&COmbraDlg::OnSysCommand>(WM_SYSCOMMAND),
      OnMessage<&COmbraDlg::OnPaint>(WM_PAINT),
      OnMessage<&COmbraDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
      OnCommand<&COmbraDlg::OnCopySerial>(BN_CLICKED, IDC_COPY_SERIAL),
  };
  static const MessageMap kMap{CDialogEx::GetMessageMap(), kEntries,
                               sizeof kEntries / sizeof kEntries[0]};
  return &kMap;
}

void COmbraDlg::DoDataExchange(CDataExchange* exchange) {
  // Ties the drive-code control to m_driveCodeText, so that the code is painted by StaticEx and
  // OnCopySerial can read it back from the member.
  DDX_Control(exchange, IDC_DRIVE_CODE, m_driveCodeText);
}

BOOL COmbraDlg::OnInitDialog() {
  // The base runs first, so the controls exist and are bound before any text is set.
  CDialogEx::OnInitDialog();
  AddAboutItem();
  // TRUE sets the large icon and FALSE the small one; both use the same handle.
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // Zero-filled, so a failed GetModuleFileNameW leaves an empty path, and DriveLetterOf then
  // returns its first character, the terminator.
  wchar_t programPath[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, programPath, MAX_PATH);
  const wchar_t letter = DriveLetterOf(programPath);
  SetDlgItemText(IDC_DRIVE_LETTER, DriveLetterText(letter));
  ShowDrive(letter);
  ShowVolume(letter);
  return TRUE;
}

void COmbraDlg::AddAboutItem() {
  const HMENU menu = GetSystemMenu(FALSE);
  if (menu == nullptr) return;
  CString text;
  text.LoadString(IDS_ABOUTBOX);
  // Without a system menu or the string resource, no separator is added either, so the menu is
  // never left with a dangling separator.
  if (text.IsEmpty()) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
}

void COmbraDlg::ShowDrive(wchar_t letter) {
  DriveSerialReader reader;
  reader.GetUsbSerial(letter);
  // The letter path below may read another model; the one shown is what
  // the drive behind the letter reported.
  const std::wstring model = reader.m_model;
  // When GetUsbSerial leaves m_serial empty, the code is computed for the letter; otherwise
  // ComputeUsbDriveCode gives it.
  const uint64_t code = reader.m_serial.empty()
                            ? reader.ComputeDriveCodeForLetter(letter)
                            : reader.ComputeUsbDriveCode();
  m_driveCodeText.SetWindowText(DriveCodeText(code));
  SetDlgItemText(IDC_MODEL, model.c_str());
}

void COmbraDlg::ShowVolume(wchar_t letter) {
  // A root such as "E:\" with its trailing backslash, the form GetVolumeInformationW requires.
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  // A volume that cannot be read shows an empty name and 0.00.
  wchar_t fileSystem[MAX_PATH] = {};
  GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr,
                        fileSystem, MAX_PATH);
  ULARGE_INTEGER totalBytes{};
  // The third argument receives the volume's total size, not its free space.
  GetDiskFreeSpaceExW(root, nullptr, &totalBytes, nullptr);
  SetDlgItemText(IDC_VOLUME,
                 VolumeSummaryText(fileSystem, totalBytes.QuadPart));
}

void COmbraDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // A system command may carry flags in its low bits, so IDM_ABOUTBOX with any of them still opens
  // the box; every other command goes to the base, which keeps move, close and the rest working.
  if ((id & kSystemCommandMask) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialogEx::OnSysCommand(id, lParam);
  }
}

void COmbraDlg::OnPaint() {
  // Only the minimised window is painted here; otherwise the dialog paints normally.
  if (!IsIconic()) {
    CDialogEx::OnPaint();
    return;
  }
  CPaintDC dc(this);
  // Lets the default handler erase the icon's background into this paint context before the icon
  // is drawn.
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  CRect client;
  GetClientRect(&client);
  // Centres the icon, with the +1 rounding half pixels up: a 37-pixel client and a 32-pixel icon
  // give (37-32+1)/2 = 3.
  dc.DrawIcon((client.Width() - iconWidth + 1) / 2,
              (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

// Icons and cursors share a handle type, so the dialog's icon is shown while the minimised window
// is dragged.
HCURSOR COmbraDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void COmbraDlg::OnCopySerial() {
  CString text;
  m_driveCodeText.GetWindowText(text);
  // The placeholder text counts as no code, so it is never copied.
  if (text.IsEmpty() || _wcsicmp(text, kNoDriveCodeText) == 0) {
    SetDlgItemText(IDC_STATUS, L"序列号为空。");
    return;
  }
  switch (CopyTextToClipboard(m_hWnd, text)) {
    case ClipboardResult::kCopied:
      SetDlgItemText(IDC_STATUS, L"序列号复制成功。");
      break;
    case ClipboardResult::kRefused:
      SetDlgItemText(IDC_STATUS, L"序列号复制失败。");
      break;
    case ClipboardResult::kNotOpened:
    case ClipboardResult::kNoMemory:
      // The status line keeps the outcome of the last copy.
      break;
  }
}

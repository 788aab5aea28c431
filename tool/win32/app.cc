#include "win32/app.h"

#include <string>

#include "win32/wnd.h"

namespace {

CWinApp* g_currentApp = nullptr;

// The help file that goes with a program: its own path, .exe replaced by
// .hlp.
std::wstring HelpFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0],
                                 static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L'.')) + L".hlp";
}

}  // namespace

CWinApp::CWinApp() { g_currentApp = this; }

CWinApp::~CWinApp() {
  if (g_currentApp == this) g_currentApp = nullptr;
}

CWinApp* AfxGetApp() { return g_currentApp; }

BOOL CWinApp::InitInstance() {
  if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) {
    // The program takes no arguments, so it restarts with none.
    RegisterApplicationRestart(L"", 0);
  }
  return TRUE;
}

void CWinApp::OnHelp() {
  const HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  WinHelpW(owner, HelpFilePath().c_str(), HELP_FINDER, 0);
}

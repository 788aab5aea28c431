#ifndef OMBRA_WIN32_APP_H_
#define OMBRA_WIN32_APP_H_

#include <windows.h>

#include "win32/message_map.h"

class CWnd;

// m_dwRestartManagerSupportFlags: register with the restart manager, so that
// an installer or update can close the program and start it again.
constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;

// The help command; a command no window binds goes on to the application.
constexpr UINT ID_HELP = 0xE146;

// The program's one application object. Its constructor makes it the
// current application; the entry point runs its InitInstance.
class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  ~CWinApp() override;

  // Registers with the restart manager as the flags ask. Returns whether the
  // program should go on; the programs of this layer end when it returns.
  virtual BOOL InitInstance();

  // Opens the program's help file; programs bind it to ID_HELP.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  DWORD m_dwRestartManagerSupportFlags = 0;
};

CWinApp* AfxGetApp();

#endif  // OMBRA_WIN32_APP_H_

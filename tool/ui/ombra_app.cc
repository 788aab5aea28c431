#include "ui/ombra_app.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "ui/ombra_dlg.h"
#include "win32/stand_ins.h"

COmbraApp::COmbraApp() {
  // Restart only: the program keeps no data that recovery could save.
  m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

const MessageMap* COmbraApp::GetMessageMap() const {
  static const MessageEntry kEntries[] = {
      OnCommand<&CWinApp::OnHelp>(0, ID_HELP),
  };
  static const MessageMap kMap{CWinApp::GetMessageMap(), kEntries,
                               sizeof kEntries / sizeof kEntries[0]};
  return &kMap;
}

BOOL COmbraApp::InitInstance() {
  // The visual styles of the manifest's common controls need their classes
  // registered before any dialog is made.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  CWinApp::InitInstance();
  AfxEnableControlContainer();
  auto shellManager = std::make_unique<CShellManager>();
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));

  COmbraDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();

  shellManager.reset();
  ControlBarCleanUp();
  // The program ends with its dialog; there is no message loop after it.
  return FALSE;
}

#include "win32/dialog.h"

#include "win32/app.h"
#include "win32/resource_module.h"

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  control.SubclassWindow(exchange->m_pDlgWnd->GetDlgItem(id));
}

INT_PTR CDialog::DoModal() {
  return DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_templateId),
                         Owner(), &CDialog::DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CDialog::Owner() const {
  if (m_pParentWnd != nullptr) return m_pParentWnd->m_hWnd;
  // Without a parent, a dialog opened while the main window is up belongs to
  // it, so that it stays modal to it.
  const CWinApp* app = AfxGetApp();
  const CWnd* main = app ? app->m_pMainWnd : nullptr;
  return main != nullptr && main != this ? main->m_hWnd : nullptr;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM,
                                     LPARAM lParam) {
  // Every later message reaches the dialog through its subclass first, so
  // the dialog procedure only has to start it: FALSE leaves the rest to the
  // system's dialog handling.
  if (message != WM_INITDIALOG) return FALSE;
  CDialog& dialog = *reinterpret_cast<CDialog*>(lParam);
  if (!dialog.SubclassWindow(window)) return TRUE;
  return dialog.OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  CDataExchange exchange(this);
  DoDataExchange(&exchange);
  return TRUE;
}

const MessageMap* CDialog::GetMessageMap() const {
  static const MessageEntry kEntries[] = {
      OnCommand<&CDialog::OnOK>(BN_CLICKED, IDOK),
      OnCommand<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL),
  };
  static const MessageMap kMap{CWnd::GetMessageMap(), kEntries,
                               sizeof kEntries / sizeof kEntries[0]};
  return &kMap;
}

bool CDialog::OnCmdMsg(UINT code, UINT id) {
  if (CWnd::OnCmdMsg(code, id)) return true;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(code, id);
}

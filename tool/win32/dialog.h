#ifndef OMBRA_WIN32_DIALOG_H_
#define OMBRA_WIN32_DIALOG_H_

#include <windows.h>

#include "win32/message_map.h"
#include "win32/wnd.h"

class CDialog;

// One exchange between a dialog and the members bound to its controls.
class CDataExchange {
 public:
  explicit CDataExchange(CDialog* dialog) : m_pDlgWnd(dialog) {}

  CDialog* m_pDlgWnd;
};

// Binds `control` to the dialog's control `id` by subclassing it, once.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

// A dialog run modally from a dialog template of the program's resources.
// OK and Cancel (Enter, Escape, the close box) end it.
class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr)
      : m_templateId(templateId), m_pParentWnd(parent) {}

  // Runs the dialog until EndDialog; returns its result, or -1 when the
  // dialog could not be created.
  INT_PTR DoModal();
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

  const MessageMap* GetMessageMap() const override;
  // Commands the dialog does not bind go on to the application.
  bool OnCmdMsg(UINT code, UINT id) override;

 protected:
  // Runs inside WM_INITDIALOG, with the dialog's messages already coming
  // through the message map; binds the members (DoDataExchange).
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  HWND Owner() const;

  UINT m_templateId;
  CWnd* m_pParentWnd;
};

// The dialog base of the program's dialogs; its look is the system's.
class CDialogEx : public CDialog {
 public:
  using CDialog::CDialog;
};

#endif  // OMBRA_WIN32_DIALOG_H_

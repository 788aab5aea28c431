#ifndef OMBRA_UI_ABOUT_DLG_H_
#define OMBRA_UI_ABOUT_DLG_H_

#include "win32/dialog.h"

// The about box, opened from the main dialog's system menu. Its OK button
// and close box end it through the dialog base.
class CAboutDlg : public CDialogEx {
 public:
  CAboutDlg();
  ~CAboutDlg() override = default;

  const MessageMap* GetMessageMap() const override;
};

#endif  // OMBRA_UI_ABOUT_DLG_H_

#ifndef OMBRA_UI_OMBRA_DLG_H_
#define OMBRA_UI_OMBRA_DLG_H_

#include <windows.h>

#include "ui/static_ex.h"
#include "win32/dialog.h"

// The main dialog: the letter, drive code, model, file system and capacity
// of the drive the program was started from, read once while the dialog
// initialises, and a button that copies the drive code to the clipboard.
class COmbraDlg : public CDialogEx {
 public:
  explicit COmbraDlg(CWnd* parent = nullptr);
  ~COmbraDlg() override = default;

  const MessageMap* GetMessageMap() const override;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnCopySerial();

 private:
  void AddAboutItem();
  void ShowDrive(wchar_t letter);
  void ShowVolume(wchar_t letter);

  // Shared with the program, which releases it; the dialog only shows it.
  HICON m_hIcon;
  StaticEx m_driveCodeText;
};

#endif  // OMBRA_UI_OMBRA_DLG_H_

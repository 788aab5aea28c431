/*
 * Builds the about box from the IDD_ABOUTBOX template, with an empty map chained to CDialogEx's.
 */
#include "ui/about_dlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}

const MessageMap* CAboutDlg::GetMessageMap() const {
  static const MessageMap kMap{CDialogEx::GetMessageMap(), nullptr, 0};
  return &kMap;
}

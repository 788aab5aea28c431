// Identifiers shared by the resource script and the program.
#ifndef OMBRA_RES_RESOURCE_H_
#define OMBRA_RES_RESOURCE_H_

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_OMBRA_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_DRIVE_LETTER_LABEL 1000
#define IDC_DRIVE_LETTER 1001
#define IDC_DRIVE_CODE_LABEL 1002
#define IDC_DRIVE_CODE 1003
#define IDC_MODEL_LABEL 1004
#define IDC_MODEL 1005
#define IDC_VOLUME_LABEL 1006
#define IDC_VOLUME 1007
#define IDC_COPY_SERIAL 1008
#define IDC_STATUS 1009

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The about item of the system menu. System commands keep their low four
// bits for the system's own use, so the id is a multiple of 16 below 0xF000.
#define IDM_ABOUTBOX 0x0010

#endif  // OMBRA_RES_RESOURCE_H_

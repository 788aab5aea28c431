#ifndef OMBRA_UI_DRIVE_TEXTS_H_
#define OMBRA_UI_DRIVE_TEXTS_H_

#include <windows.h>

#include <cstdint>

#include "win32/cstring.h"

// What the main dialog shows for a drive code of 0.
constexpr const wchar_t kNoDriveCodeText[] = L"序列号为空";

// The letter of the drive a program path lies on, upper-cased; the path's
// first character, whatever it is.
wchar_t DriveLetterOf(const wchar_t* programPath);

// "E:" for E.
CString DriveLetterText(wchar_t letter);

// Upper-case hexadecimal without prefix or leading zeros; kNoDriveCodeText
// for 0.
CString DriveCodeText(uint64_t code);

// The file system and the capacity in gibibytes, with two decimals.
CString VolumeSummaryText(const wchar_t* fileSystem, ULONGLONG totalBytes);

#endif  // OMBRA_UI_DRIVE_TEXTS_H_

/*
 * Formats the drive facts the dialog shows as CStrings: the drive letter of a path and its "X:"
 * form, the drive code in hexadecimal, and the file system with the size in gibibytes.
 */
#include "ui/drive_texts.h"

#include <cwctype>
#include <ios>
#include <sstream>

wchar_t DriveLetterOf(const wchar_t* programPath) {
  // Reads only the first character, so the path must begin with its drive letter.
  return static_cast<wchar_t>(towupper(programPath[0]));
}

CString DriveLetterText(wchar_t letter) {
  CString text;
  text.Format(L"%c:", letter);
  return text;
}

CString DriveCodeText(uint64_t code) {
  // A code of 0 gives the no-code text rather than "0".
  if (code == 0) return kNoDriveCodeText;
  std::wostringstream digits;
  // No width or fill is set, so no leading zeros are printed.
  digits << std::uppercase << std::hex << code;
  return digits.str().c_str();
}

CString VolumeSummaryText(const wchar_t* fileSystem, ULONGLONG totalBytes) {
  // Gibibytes: the total times 2^-30.
  constexpr double kBytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;
  CString text;
  // For example, 2^30 bytes gives "FAT32 / 1.00 GB".
  text.Format(L"%s / %.2f GB", fileSystem,
              static_cast<double>(totalBytes) / kBytesPerGigabyte);
  return text;
}

#include <cstdio>
#include <iterator>

#include "drive/device_io.h"
#include "drive/drive_code.h"
#include "drive/drive_serial_reader.h"
#include "drive/drive_text.h"
#include "drive/wide_format.h"

namespace {

constexpr int kLastScannedDrive = 15;

// The volume serial number written in hexadecimal and read back as base 36;
// 0 when the volume does not answer.
uint64_t VolumeSerialDriveCode(wchar_t letter) {
  wchar_t root[8];
  FormatWide(root, std::size(root), L"%c:\\", letter);
  wchar_t volumeName[64];
  wchar_t fileSystemName[12];
  DWORD serialNumber = 0;
  DWORD maxComponentLength = 0;
  DWORD flags = 0;
  if (!device_io::VolumeInformation(root, volumeName, 64, &serialNumber,
                                    &maxComponentLength, &flags, fileSystemName,
                                    12)) {
    return 0;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lX",
                static_cast<unsigned long>(serialNumber));
  return ParseBase36(hex);
}

}  // namespace

uint64_t DriveSerialReader::ComputeDriveCode(int driveNumber) {
  const int first = driveNumber == -1 ? 0 : driveNumber;
  const int last = driveNumber == -1 ? kLastScannedDrive : driveNumber;
  bool accepted = false;
  for (int number = first; number <= last && !accepted; ++number) {
    m_rawSerial.clear();
    m_serial.clear();
    m_model.clear();
    accepted = ReadPhysicalDriveInNTWithZeroRights(number) ||
               ReadPhysicalDriveInNTUsingSmart(number) ||
               ReadDriveViaScsiMiniport(number) ||
               ReadPhysicalDriveInNTWithAdminRights(number);
  }
  if (!accepted || m_rawSerial.empty()) return 0;
  return DeriveDriveCode(m_rawSerial, m_model);
}

uint64_t DriveSerialReader::ComputeDriveCodeForLetter(wchar_t letter) {
  const uint64_t code = ComputeDriveCode(GetPhysicalDriveNumber(letter));
  if (code != 0 && code != kUnusableDriveCode1 && code != kUnusableDriveCode2) {
    return code;
  }
  return VolumeSerialDriveCode(letter);
}

uint64_t DriveSerialReader::ComputeUsbDriveCode() {
  const std::string serial = WideToUtf8(m_serial);
  if (serial.empty()) return 0;
  return DeriveDriveCode(serial, m_model);
}

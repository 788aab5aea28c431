// The readers on a real device layer, wine's, which has no storage drivers
// behind its drives: every reader must fail cleanly and the drive code must
// come from the volume serial number.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "drive/drive_code.h"
#include "drive/drive_serial_reader.h"

namespace {

wchar_t OwnDriveLetter() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path[0];
}

TEST(WineDevicesTest, ReadersFailCleanly) {
  for (int number = 0; number <= 15; ++number) {
    DriveSerialReader reader;
    EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithZeroRights(number)) << number;
    EXPECT_FALSE(reader.ReadPhysicalDriveInNTUsingSmart(number)) << number;
    EXPECT_FALSE(reader.ReadDriveViaScsiMiniport(number)) << number;
    EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(number)) << number;
    EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodNone);
  }
  DriveSerialReader reader;
  EXPECT_EQ(reader.ComputeDriveCode(-1), 0u);
  EXPECT_FALSE(reader.GetUsbSerial(OwnDriveLetter()));
  EXPECT_EQ(reader.m_serial, L"");
  EXPECT_FALSE(reader.m_message.empty());
}

TEST(WineDevicesTest, OwnDriveFallsBackToTheVolumeSerialNumber) {
  const wchar_t letter = OwnDriveLetter();
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  DWORD serialNumber = 0;
  ASSERT_TRUE(GetVolumeInformationW(root, nullptr, 0, &serialNumber, nullptr,
                                    nullptr, nullptr, 0));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lX",
                static_cast<unsigned long>(serialNumber));
  DriveSerialReader reader;
  EXPECT_EQ(reader.ComputeDriveCodeForLetter(letter), ParseBase36(hex));
}

TEST(WineDevicesTest, LetterWithoutVolumeHasNoDriveNumber) {
  EXPECT_EQ(GetPhysicalDriveNumber(L'Q'), -1);
}

}  // namespace

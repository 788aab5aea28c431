/*
 * Tests DriveSerialReader's drive-code computations against a scripted fake device layer, checking
 * both the codes and the exact sequence of device opens. Each fixture test gets a fresh script and
 * reader; the helpers script a drive's device descriptor or a volume's device number. Table tests
 * build their own script and reader for each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_code.h"
#include "drive/drive_serial_reader.h"
#include "drive/windows_storage.h"
#include "drive_replies.h"
#include "fake_device.h"

namespace {

using namespace drive_replies;
using fake_device::Answer;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

std::wstring PhysicalDrive(int number) {
  return L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
}

// The opens of the four readers on one drive number, in their order.
std::vector<fake_device::Opened> ReaderOpens(int number) {
  // The third open is the SCSI adapter with the same number, so a scan over drive numbers also
  // walks the adapter ports.
  return {{PhysicalDrive(number), 0},
          {PhysicalDrive(number), kReadWrite},
          {L"\\\\.\\Scsi" + std::to_wstring(number) + L":", kReadWrite},
          {PhysicalDrive(number), kReadWrite}};
}

class DriveCodeReaderTest : public testing::Test {
 protected:
  // Makes drive `number` exist and answer the StorageDeviceProperty query with a descriptor
  // holding model and serial; nothing else is scripted for it.
  void AnswerDescriptor(int number, const std::string& model,
                        const std::string& serial) {
    devices.AddDevice(PhysicalDrive(number));
    devices.Answer(PhysicalDrive(number), IOCTL_STORAGE_QUERY_PROPERTY,
                   StorageDeviceProperty,
                   Answer(DeviceDescriptor(model, serial)));
  }
  // Makes volume \\.\letter: exist and report driveNumber, so a lookup by that letter lands on
  // that physical drive.
  void PutVolume(wchar_t letter, DWORD driveNumber) {
    const std::wstring volume = std::wstring(L"\\\\.\\") + letter + L":";
    devices.AddDevice(volume);
    devices.Answer(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                   Answer(DeviceNumber(driveNumber)));
  }

  fake_device::Script devices;
  DriveSerialReader reader;
};

// With no device scripted, ComputeDriveCode(-1) tries drives 0 through 15 with all four readers
// each, returns 0, and clears the stale raw serial, serial and model.
TEST_F(DriveCodeReaderTest, ScansSixteenDrivesWithFourReadersEach) {
  reader.m_rawSerial = "STALE";
  reader.m_serial = L"STALE";
  reader.m_model = L"STALE";
  EXPECT_EQ(reader.ComputeDriveCode(-1), 0u);
  std::vector<fake_device::Opened> expected;
  for (int number = 0; number <= 15; ++number) {
    const auto opens = ReaderOpens(number);
    expected.insert(expected.end(), opens.begin(), opens.end());
  }
  EXPECT_EQ(devices.opened(), expected);
  EXPECT_EQ(reader.m_rawSerial, "");
  EXPECT_EQ(reader.m_serial, L"");
  EXPECT_EQ(reader.m_model, L"");
}

// Drive 1 gets only two opens: the failed zero-rights open and the accepted SMART open. Drive 2,
// which would answer the zero-rights reader, is never opened.
TEST_F(DriveCodeReaderTest, StopsAtTheFirstReaderThatAccepts) {
  // Drive 1 answers only SMART; drive 2 would answer the first reader.
  devices.AddDevice(PhysicalDrive(1));
  devices.Answer(PhysicalDrive(1), SMART_GET_VERSION, 0,
                 Answer(SmartVersion(0)));
  devices.Answer(
      PhysicalDrive(1), SMART_RCV_DRIVE_DATA, 0,
      Answer(SmartIdentify(IdentifyData("WD-WCAV12345", "WDC WD800"))));
  AnswerDescriptor(2, "OTHER", "OTHER");
  EXPECT_EQ(reader.ComputeDriveCode(-1),
            ParseBase36("AV12345") % kDriveCodeModulus + kDriveCodeAddendWdc);
  std::vector<fake_device::Opened> expected = ReaderOpens(0);
  expected.push_back({PhysicalDrive(1), 0});
  expected.push_back({PhysicalDrive(1), kReadWrite});
  EXPECT_EQ(devices.opened(), expected);
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodSmart);
  EXPECT_EQ(reader.m_driveNumber, 1);
}

TEST_F(DriveCodeReaderTest, AcceptedSerialWithoutBytesGivesNoCode) {
  // Character 20 makes the reading count, but the text ends at character 1.
  const std::string field = std::string(1, '\0') + std::string(18, '-') + "X";
  devices.AddDevice(PhysicalDrive(0));
  devices.Answer(PhysicalDrive(0), SMART_GET_VERSION, 0,
                 Answer(SmartVersion(0)));
  devices.Answer(PhysicalDrive(0), SMART_RCV_DRIVE_DATA, 0,
                 Answer(SmartIdentify(IdentifyData(field, "M"))));
  // The SMART reading is accepted, yet the code is 0 because the serial text ends at its leading
  // zero byte.
  EXPECT_EQ(reader.ComputeDriveCode(0), 0u);
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodSmart);
}

TEST_F(DriveCodeReaderTest, ForLetterReadsTheLettersDrive) {
  PutVolume(L'E', 3);
  AnswerDescriptor(3, "WDC X", "1A2B");
  // 1A2B read in base 36 is 1·46656 + 10·1296 + 2·36 + 11 = 59699. The WDC X model selects the WDC
  // addend.
  EXPECT_EQ(reader.ComputeDriveCodeForLetter(L'E'),
            59699 + kDriveCodeAddendWdc);
  EXPECT_EQ(reader.m_driveNumber, 3);
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodZeroRights);
}

TEST_F(DriveCodeReaderTest, ForLetterScansWhenTheLetterHasNoDrive) {
  // No volume answers for E:, so a scan finds drive 5 through its descriptor; model X takes the
  // default addend.
  AnswerDescriptor(5, "X", "1A2B");
  EXPECT_EQ(reader.ComputeDriveCodeForLetter(L'E'),
            59699 + kDriveCodeAddendDefault);
  EXPECT_EQ(reader.m_driveNumber, 5);
}

TEST(DriveCodeForLetterTest, FallsBackToTheVolumeSerialNumber) {
  struct Case {
    const char* serial;  // of drive 3, behind E:
    DWORD volumeSerial;
    uint64_t code;
  };
  // The first three cases give no usable drive code and fall back to the volume serial: 0x1A2B
  // written in hex is 1A2B, which read as base 36 is 59699. A volume serial of 0 gives 0.
  const Case cases[] = {
      {"", 0x1A2B, 59699},         // no drive code
      {"QM00001", 0x1A2B, 59699},  // an unusable one
      {"QM00002", 0x1A2B, 59699},
      {"", 0, 0},
      // Hex digits read as base 36, with no modulus and no addend.
      {"", 0xFFFFFFFF, ParseBase36("FFFFFFFF")},
  };
  for (const Case& c : cases) {
    fake_device::Script script;
    DriveSerialReader one;
    script.AddDevice(L"\\\\.\\E:");
    script.Answer(L"\\\\.\\E:", IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                  Answer(DeviceNumber(3)));
    script.AddDevice(PhysicalDrive(3));
    script.Answer(PhysicalDrive(3), IOCTL_STORAGE_QUERY_PROPERTY,
                  StorageDeviceProperty,
                  Answer(DeviceDescriptor("QEMU HARDDISK", c.serial)));
    script.SetVolumeSerial(L"E:\\", c.volumeSerial);
    EXPECT_EQ(one.ComputeDriveCodeForLetter(L'E'), c.code) << c.serial;
  }
}

// With nothing scripted, neither the volume nor any drive answers.
TEST_F(DriveCodeReaderTest, ForLetterGivesNoCodeWithoutVolume) {
  EXPECT_EQ(reader.ComputeDriveCodeForLetter(L'E'), 0u);
}

TEST(ComputeUsbDriveCodeTest, DerivesFromTheStoredSerialAndModel) {
  struct Case {
    std::wstring serial;
    std::wstring model;
    uint64_t code;
  };
  // The é case still yields the value of 1A2B, and the empty serial gives 0 whatever the model.
  const Case cases[] = {
      {L"", L"IBM-X100", 0},
      {L"1A2B", L"IBM-X100", 59699 + kDriveCodeAddendIbm},
      {L"1A\u00E92B", L"", 59699 + kDriveCodeAddendDefault},
      {L"WD-WCAV12345", L"WDC X",
       ParseBase36("AV12345") % kDriveCodeModulus + kDriveCodeAddendWdc},
      {L"QM00001", L"QEMU HARDDISK", kUnusableDriveCode1},  // no fallback
  };
  for (const Case& c : cases) {
    DriveSerialReader reader;
    reader.m_serial = c.serial;
    reader.m_model = c.model;
    // FFFF is planted so the checks below can show that ComputeUsbDriveCode leaves m_rawSerial,
    // and m_serial, unchanged.
    reader.m_rawSerial = "FFFF";
    EXPECT_EQ(reader.ComputeUsbDriveCode(), c.code)
        << testing::PrintToString(c.serial);
    EXPECT_EQ(reader.m_rawSerial, "FFFF");
    EXPECT_EQ(reader.m_serial, c.serial);
  }
}

}  // namespace

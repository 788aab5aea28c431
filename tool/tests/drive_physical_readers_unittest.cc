#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drive/drive_serial_reader.h"
#include "drive/windows_storage.h"
#include "drive_replies.h"
#include "fake_device.h"

namespace {

using namespace drive_replies;
using fake_device::Answer;
using fake_device::Failure;

const std::wstring kDrive3 = L"\\\\.\\PhysicalDrive3";
// The fake hands out handles from 0x100 up.
constexpr int kFirstHandle = 256;

template <typename Record>
Record RecordOf(const fake_device::Request& request) {
  Record record = {};
  std::memcpy(&record, request.input.data(),
              std::min(request.input.size(), sizeof record));
  return record;
}

class PhysicalReaderTest : public testing::Test {
 protected:
  PhysicalReaderTest() { reader.m_message = L"earlier"; }

  void ExpectNothingStored() {
    EXPECT_EQ(reader.m_rawSerial, "");
    EXPECT_EQ(reader.m_serial, L"");
    EXPECT_EQ(reader.m_model, L"");
    EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodNone);
    EXPECT_EQ(reader.m_driveNumber, -1);
  }

  fake_device::Script devices;
  DriveSerialReader reader;
};

TEST_F(PhysicalReaderTest, AdminRightsFailuresLeaveTheirMessages) {
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
  EXPECT_EQ(reader.m_message,
            L"112 ReadPhysicalDriveInNTWithAdminRights ERROR "
            L"CreateFile(\\\\.\\PhysicalDrive3) returned INVALID_HANDLE_VALUE");
  EXPECT_EQ(devices.opened().back().access, GENERIC_READ | GENERIC_WRITE);

  devices.AddDevice(kDrive3);
  devices.Answer(kDrive3, SMART_GET_VERSION, 0, Failure(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
  EXPECT_EQ(reader.m_message,
            L"129 ReadPhysicalDriveInNTWithAdminRights ERROR DeviceIoControl(" +
                std::to_wstring(kFirstHandle) +
                L", DFP_GET_VERSION) returned 0, error is 5");

  devices.Answer(kDrive3, SMART_GET_VERSION, 0, Answer(SmartVersion(0)));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
  EXPECT_EQ(reader.m_message,
            L"137 ReadPhysicalDriveInNTWithAdminRights ERROR No device found "
            L"at position 3 (0)");

  // A failed IDENTIFY leaves the message of the call before.
  devices.Answer(kDrive3, SMART_GET_VERSION, 0, Answer(SmartVersion(0x0F)));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
  EXPECT_EQ(reader.m_message.substr(0, 4), L"137 ");
  ExpectNothingStored();
}

TEST(AdminRightsReaderTest, ChoosesTheCommandByTheDeviceMap) {
  struct Case {
    BYTE deviceMap;
    int driveNumber;
    BYTE command;
    BYTE driveHead;
  };
  const Case cases[] = {
      {0x01, 0, 0xEC, 0xA0}, {0x10, 0, 0xA1, 0xA0}, {0x20, 1, 0xA1, 0xB0},
      {0x10, 1, 0xEC, 0xB0}, {0x80, 3, 0xA1, 0xB0}, {0xFF, 4, 0xEC, 0xA0},
      {0xFF, 5, 0xEC, 0xB0},
  };
  for (const Case& c : cases) {
    const std::wstring path =
        L"\\\\.\\PhysicalDrive" + std::to_wstring(c.driveNumber);
    fake_device::Script script;
    script.AddDevice(path);
    script.Answer(path, SMART_GET_VERSION, 0,
                  Answer(SmartVersion(c.deviceMap)));
    script.Answer(path, SMART_RCV_DRIVE_DATA, 0,
                  Answer(SmartIdentify(IdentifyData("SER1", "WDC M1"))));
    DriveSerialReader one;
    EXPECT_TRUE(one.ReadPhysicalDriveInNTWithAdminRights(c.driveNumber));
    ASSERT_EQ(script.requests().size(), 2u);
    const auto& identify = script.requests()[1];
    EXPECT_EQ(identify.input.size(), 32u);
    const auto request = RecordOf<SENDCMDINPARAMS>(identify);
    EXPECT_EQ(request.irDriveRegs.bCommandReg, c.command) << c.driveNumber;
    EXPECT_EQ(request.irDriveRegs.bDriveHeadReg, c.driveHead);
    EXPECT_EQ(request.irDriveRegs.bSectorCountReg, 1);
    EXPECT_EQ(request.bDriveNumber, c.driveNumber);
    EXPECT_EQ(request.cBufferSize, 512u);
    EXPECT_EQ(one.m_method, DriveSerialReader::kMethodAdminRights);
    EXPECT_EQ(one.m_driveNumber, c.driveNumber);
    EXPECT_EQ(one.m_serial, L"SER1");
    EXPECT_EQ(one.m_model, L"WDC M1");
  }
}

TEST_F(PhysicalReaderTest, AdminRightsReadsOnlyTheReturnedBytes) {
  devices.AddDevice(kDrive3);
  devices.Answer(kDrive3, SMART_GET_VERSION, 0, Answer(SmartVersion(1)));
  // The reply holds a model, but announces only the head and words 0 to 26.
  fake_device::Reply reply = Answer(SmartIdentify(IdentifyData("SER1", "M1")));
  reply.returned = 16 + 2 * 27;
  devices.Answer(kDrive3, SMART_RCV_DRIVE_DATA, 0, reply);
  EXPECT_TRUE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
  EXPECT_EQ(reader.m_serial, L"SER1");
  EXPECT_EQ(reader.m_model, L"");

  reader.m_rawSerial.clear();
  reply.returned = 16 + 2 * 10;  // not even the serial
  devices.Answer(kDrive3, SMART_RCV_DRIVE_DATA, 0, reply);
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithAdminRights(3));
}

TEST_F(PhysicalReaderTest, SmartFailuresLeaveTheirMessages) {
  const std::wstring path = L"\\\\.\\PhysicalDrive2";
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTUsingSmart(2));
  EXPECT_EQ(reader.m_message,
            L"190 ReadPhysicalDriveInNTUsingSmart ERROR "
            L"CreateFile(\\\\.\\PhysicalDrive2) returned INVALID_HANDLE_VALUE "
            L"Error Code 2");

  devices.AddDevice(path);
  devices.Answer(path, SMART_GET_VERSION, 0, Failure(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTUsingSmart(2));
  EXPECT_EQ(reader.m_message,
            L"203 ReadPhysicalDriveInNTUsingSmart ERROR DeviceIoControl(" +
                std::to_wstring(kFirstHandle) +
                L", SMART_GET_VERSION) returned 0, error is 50");

  devices.Answer(path, SMART_GET_VERSION, 0, Answer(SmartVersion(0)));
  devices.Answer(path, SMART_RCV_DRIVE_DATA, 0, Failure(ERROR_CRC));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTUsingSmart(2));
  EXPECT_EQ(reader.m_message, L"SMART_RCV_DRIVE_DATA IOCTL error is 23");
  ExpectNothingStored();
}

TEST_F(PhysicalReaderTest, SmartIgnoresTheDeviceMapAndSendsIdentifyDevice) {
  const std::wstring path = L"\\\\.\\PhysicalDrive2";
  devices.AddDevice(path);
  devices.Answer(path, SMART_GET_VERSION, 0, Answer(SmartVersion(0)));
  devices.Answer(path, SMART_RCV_DRIVE_DATA, 0,
                 Answer(SmartIdentify(IdentifyData("S2", "Maxtor 6Y080"))));
  EXPECT_TRUE(reader.ReadPhysicalDriveInNTUsingSmart(2));
  const auto& identify = devices.requests().back();
  EXPECT_EQ(identify.input.size(), 33u);
  EXPECT_EQ(identify.input[10], 0xEC);
  EXPECT_EQ(reader.m_rawSerial, "S2");
  EXPECT_EQ(reader.m_model, L"Maxtor 6Y080");
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodSmart);
  EXPECT_EQ(reader.m_driveNumber, 2);
  EXPECT_EQ(reader.m_message, L"earlier");
}

TEST_F(PhysicalReaderTest, ZeroRightsDecodesTheDescriptorTexts) {
  devices.AddDevice(kDrive3);
  devices.Answer(kDrive3, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                 Answer(DeviceDescriptor("ST3500418AS", "2020355a3031")));
  EXPECT_TRUE(reader.ReadPhysicalDriveInNTWithZeroRights(3));
  EXPECT_EQ(devices.opened().back().access, 0u);
  EXPECT_EQ(reader.m_rawSerial, "5Z01");
  EXPECT_EQ(reader.m_serial, L"5Z01");
  EXPECT_EQ(reader.m_model, L"ST3500418AS");
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodZeroRights);
  EXPECT_EQ(reader.m_driveNumber, 3);
  EXPECT_EQ(reader.m_message, L"earlier");
}

// Fills the stack below the caller, where the locals of its next call will
// lie, with letters: a reader that decides on bytes it never wrote then
// accepts a short serial.
[[gnu::noinline]] void FillTheStackWithLetters() {
  volatile char region[64 * 1024];
  for (volatile char& byte : region) byte = 'A';
}

TEST_F(PhysicalReaderTest, ZeroRightsRefusesUnusableSerials) {
  devices.AddDevice(kDrive3);
  for (const char* serial : {"", "-", " ", "_123456789012345678-"}) {
    devices.Answer(kDrive3, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                   Answer(DeviceDescriptor("MODEL", serial)));
    FillTheStackWithLetters();
    EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithZeroRights(3)) << serial;
  }
  // The 20th character counts as well.
  devices.Answer(kDrive3, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                 Answer(DeviceDescriptor("MODEL", "_123456789012345678X")));
  EXPECT_TRUE(reader.ReadPhysicalDriveInNTWithZeroRights(3));
  // Nothing more is accepted while a serial is stored.
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithZeroRights(3));
  EXPECT_EQ(reader.m_message, L"earlier");
}

TEST_F(PhysicalReaderTest, ZeroRightsReadsOnlyTheReturnedBytes) {
  devices.AddDevice(kDrive3);
  const Bytes descriptor = DeviceDescriptor("MODEL", "SERIAL12");
  const DWORD serialOffset = sizeof(STORAGE_DEVICE_DESCRIPTOR) + 6;
  struct Case {
    DWORD returned;
    bool accepted;
    std::string serial;
  };
  const Case cases[] = {
      {serialOffset + 4, true, "SERI"},  // the text runs past the reply
      {serialOffset, false, ""},         // the text starts past the reply
      {offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset), false, ""},
  };
  for (const Case& c : cases) {
    fake_device::Reply reply = Answer(descriptor);
    reply.returned = c.returned;
    devices.Answer(kDrive3, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                   reply);
    DriveSerialReader one;
    EXPECT_EQ(one.ReadPhysicalDriveInNTWithZeroRights(3), c.accepted)
        << c.returned;
    EXPECT_EQ(one.m_rawSerial, c.serial);
  }
}

TEST_F(PhysicalReaderTest, ZeroRightsFailuresLeaveTheirMessages) {
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithZeroRights(3));
  EXPECT_EQ(reader.m_message,
            L"267 ReadPhysicalDriveInNTWithZeroRights ERROR "
            L"CreateFile(\\\\.\\PhysicalDrive3) returned INVALID_HANDLE_VALUE");
  devices.AddDevice(kDrive3);
  devices.Answer(kDrive3, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                 Failure(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(reader.ReadPhysicalDriveInNTWithZeroRights(3));
  EXPECT_EQ(reader.m_message,
            L"DeviceIOControl IOCTL_STORAGE_QUERY_PROPERTY error = 50");
  ExpectNothingStored();
}

class ScsiMiniportTest : public PhysicalReaderTest {
 protected:
  const std::wstring kPort = L"\\\\.\\Scsi1:";

  void AnswerTarget(uint32_t target, const Bytes& identify) {
    devices.Answer(kPort, IOCTL_SCSI_MINIPORT, target,
                   Answer(MiniportIdentify(identify)));
  }
};

TEST_F(ScsiMiniportTest, KeepsTargetZeroWhenBothAnswer) {
  devices.AddDevice(kPort);
  AnswerTarget(0, IdentifyData("T0SERIAL", "IBM-DTLA"));
  AnswerTarget(1, IdentifyData("T1SERIAL", "WDC X"));
  EXPECT_TRUE(reader.ReadDriveViaScsiMiniport(1));
  ASSERT_EQ(devices.requests().size(), 2u);
  EXPECT_EQ(devices.requests()[1].selector, 1u);
  EXPECT_EQ(reader.m_driveNumber, 0);
  EXPECT_EQ(reader.m_serial, L"T0SERIAL");
  EXPECT_EQ(reader.m_model, L"IBM-DTLA");
  EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodScsiMiniport);
}

TEST_F(ScsiMiniportTest, SendsTheMiniportIdentifyRequest) {
  devices.AddDevice(kPort);
  EXPECT_FALSE(reader.ReadDriveViaScsiMiniport(1));
  EXPECT_EQ(devices.opened().back().access, GENERIC_READ | GENERIC_WRITE);
  ASSERT_EQ(devices.requests().size(), 2u);
  const auto& request = devices.requests()[0];
  ASSERT_EQ(request.input.size(), 60u);
  const auto head = RecordOf<SRB_IO_CONTROL>(request);
  EXPECT_EQ(head.HeaderLength, 28u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.Signature), 8),
            "SCSIDISK");
  EXPECT_EQ(head.Timeout, 10000u);
  EXPECT_EQ(head.ControlCode, static_cast<ULONG>(IOCTL_SCSI_MINIPORT_IDENTIFY));
  EXPECT_EQ(head.Length, 529u);
  EXPECT_EQ(request.input[28 + 10], 0xEC);
  EXPECT_EQ(reader.m_message, L"earlier");
}

TEST_F(ScsiMiniportTest, SkipsATargetWithoutModel) {
  devices.AddDevice(kPort);
  Bytes silent = IdentifyData("T0SERIAL", "");
  std::fill(silent.begin() + 54, silent.begin() + 94, 0);
  AnswerTarget(0, silent);
  AnswerTarget(1, IdentifyData("T1SERIAL", "WDC X"));
  EXPECT_TRUE(reader.ReadDriveViaScsiMiniport(1));
  EXPECT_EQ(reader.m_driveNumber, 1);
  EXPECT_EQ(reader.m_serial, L"T1SERIAL");
}

TEST_F(ScsiMiniportTest, FailsSilentlyWithoutAdapter) {
  EXPECT_FALSE(reader.ReadDriveViaScsiMiniport(1));
  EXPECT_EQ(reader.m_message, L"earlier");
  ExpectNothingStored();
}

TEST(GetPhysicalDriveNumberTest, AsksTheVolumeForItsDrive) {
  const std::wstring volume = L"\\\\.\\E:";
  fake_device::Script devices;
  EXPECT_EQ(GetPhysicalDriveNumber(L'E'), -1);  // no such volume
  EXPECT_EQ(devices.opened().back().access, 0u);
  devices.AddDevice(volume);
  EXPECT_EQ(GetPhysicalDriveNumber(L'E'), -1);  // the request fails
  devices.Answer(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                 Answer(DeviceNumber(4)));
  EXPECT_EQ(GetPhysicalDriveNumber(L'E'), 4);
  fake_device::Reply shortReply = Answer(DeviceNumber(4));
  shortReply.returned = 4;
  devices.Answer(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0, shortReply);
  EXPECT_EQ(GetPhysicalDriveNumber(L'E'), -1);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drive/drive_serial_reader.h"
#include "drive/windows_storage.h"
#include "drive_replies.h"
#include "fake_device.h"

namespace {

using namespace drive_replies;
using fake_device::Answer;
using fake_device::Failure;

const std::wstring kVolume = L"\\\\.\\E:";
const std::wstring kDrive = L"\\\\.\\PhysicalDrive3";
constexpr uint32_t kSerialPage = 0x80;
constexpr uint32_t kStandardInquiry = 0;

// Volume E: on physical drive 3, which answers what each test scripts.
class GetUsbSerialTest : public testing::Test {
 protected:
  GetUsbSerialTest() {
    devices.AddDevice(kVolume);
    devices.AddDevice(kDrive);
    devices.Answer(kVolume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                   Answer(DeviceNumber(3)));
  }

  void AnswerDescriptor(fake_device::Reply reply) {
    devices.Answer(kDrive, IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty,
                   std::move(reply));
  }
  void AnswerIdentifiers(fake_device::Reply reply) {
    devices.Answer(kDrive, IOCTL_STORAGE_QUERY_PROPERTY,
                   StorageDeviceIdProperty, std::move(reply));
  }
  void AnswerInquiry(uint32_t page, fake_device::Reply reply) {
    devices.Answer(kDrive, IOCTL_SCSI_PASS_THROUGH_DIRECT, page,
                   std::move(reply));
  }

  // GetUsbSerial never stores a raw serial nor names a reader.
  void ExpectNoReaderState() {
    EXPECT_EQ(reader.m_rawSerial, "");
    EXPECT_EQ(reader.m_method, DriveSerialReader::kMethodNone);
    EXPECT_EQ(reader.m_driveNumber, -1);
  }

  fake_device::Script devices;
  DriveSerialReader reader;
};

TEST_F(GetUsbSerialTest, TakesTheDescriptorSerialAndAsksNothingMore) {
  AnswerDescriptor(Answer(DeviceDescriptor("  USB DISK ", "  4A4B  ")));
  AnswerInquiry(kStandardInquiry, Answer(StandardInquiry("ACME", "DISK")));
  EXPECT_TRUE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_serial, L"4A4B");  // not hex-decoded
  EXPECT_EQ(reader.m_model, L"USB DISK");
  ASSERT_EQ(devices.requests().size(), 2u);
  EXPECT_EQ(devices.requests().back().selector,
            static_cast<uint32_t>(StorageDeviceProperty));
  EXPECT_EQ(devices.opened()[0].access, 0u);
  EXPECT_EQ(devices.opened()[1].access, 0u);
  ExpectNoReaderState();
}

TEST_F(GetUsbSerialTest, KeepsTheModelEmptyWithoutProductText) {
  AnswerDescriptor(Answer(DeviceDescriptor("", "SN01")));
  EXPECT_TRUE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_serial, L"SN01");
  EXPECT_EQ(reader.m_model, L"");
}

TEST_F(GetUsbSerialTest, TakesTheFirstAsciiIdentifier) {
  AnswerDescriptor(Answer(DeviceDescriptor("USB DISK", "   ")));
  AnswerIdentifiers(Answer(DeviceIdDescriptor({
      {StorageIdCodeSetBinary, "\x50\x01\x02"},
      {StorageIdCodeSetAscii, "    "},
      {StorageIdCodeSetAscii, "  VEN-ID-123  "},
      {StorageIdCodeSetAscii, "LATER"},
  })));
  EXPECT_TRUE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_serial, L"VEN-ID-123");
  // The standard inquiry was asked but did not answer.
  EXPECT_EQ(reader.m_model, L"USB DISK");
  ExpectNoReaderState();
}

TEST_F(GetUsbSerialTest, SerialNumberPageReplacesTheIdentifier) {
  AnswerIdentifiers(
      Answer(DeviceIdDescriptor({{StorageIdCodeSetAscii, "ID1"}})));
  AnswerInquiry(kSerialPage, Answer(SerialNumberPage("  PAGE-SN-9 ")));
  EXPECT_TRUE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_serial, L"PAGE-SN-9");

  const auto& request = devices.requests()[3];
  ASSERT_EQ(request.selector, kSerialPage);
  SCSI_PASS_THROUGH_DIRECT sent = {};
  ASSERT_EQ(request.input.size(), sizeof sent);
  std::memcpy(&sent, request.input.data(), sizeof sent);
  EXPECT_EQ(sent.Length, sizeof sent);
  EXPECT_EQ(sent.CdbLength, 6);
  EXPECT_EQ(sent.DataIn, SCSI_IOCTL_DATA_IN);
  EXPECT_EQ(sent.DataTransferLength, 256u);
  EXPECT_EQ(sent.TimeOutValue, 2u);
  EXPECT_EQ(std::vector<UCHAR>(sent.Cdb, sent.Cdb + 6),
            (std::vector<UCHAR>{0x12, 0x01, 0x80, 0x01, 0x00, 0x00}));
}

TEST_F(GetUsbSerialTest, StandardInquiryGivesTheModel) {
  struct Case {
    std::string vendor;
    std::string product;
    std::wstring model;
  };
  const Case cases[] = {
      {"ACME", "DISK", L"ACME DISK"},
      {"", "", L" "},
      {"  ACME", "FLASH DRIVE", L"ACME FLASH DRIVE"},
      {std::string("AC\0ME", 5), "DISK", L"AC"},
  };
  for (const Case& c : cases) {
    AnswerDescriptor(Answer(DeviceDescriptor("DESCRIPTOR MODEL", "")));
    AnswerInquiry(kSerialPage, Answer(SerialNumberPage("SN1")));
    AnswerInquiry(kStandardInquiry,
                  Answer(StandardInquiry(c.vendor, c.product)));
    DriveSerialReader one;
    EXPECT_TRUE(one.GetUsbSerial(L'E'));
    EXPECT_EQ(one.m_model, c.model) << c.vendor << '/' << c.product;
  }
  const auto& request = devices.requests().back();
  SCSI_PASS_THROUGH_DIRECT sent = {};
  std::memcpy(&sent, request.input.data(), sizeof sent);
  EXPECT_EQ(sent.DataTransferLength, 36u);
  EXPECT_EQ(std::vector<UCHAR>(sent.Cdb, sent.Cdb + 6),
            (std::vector<UCHAR>{0x12, 0x00, 0x00, 0x00, 0x24, 0x00}));
}

TEST_F(GetUsbSerialTest, WithoutSerialSetsTheModelAndFails) {
  AnswerDescriptor(Answer(DeviceDescriptor("USB DISK", "")));
  AnswerIdentifiers(
      Answer(DeviceIdDescriptor({{StorageIdCodeSetBinary, "AB"}})));
  AnswerInquiry(kSerialPage, Answer(SerialNumberPage("    ")));
  EXPECT_FALSE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_serial, L"");
  EXPECT_EQ(reader.m_model, L"USB DISK");
  EXPECT_EQ(reader.m_message, L"GetUsbSerial: 设备未提供可用序列号");
  ExpectNoReaderState();
}

TEST_F(GetUsbSerialTest, FailuresLeaveTheirMessages) {
  EXPECT_FALSE(reader.GetUsbSerial(L'F'));
  EXPECT_EQ(reader.m_message, L"GetUsbSerial: 无法打开卷 \\\\.\\F:, 错误码 2");

  devices.Answer(kVolume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                 Failure(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_message,
            L"GetUsbSerial: IOCTL_STORAGE_GET_DEVICE_NUMBER 失败, 错误码 1");

  devices.Answer(kVolume, IOCTL_STORAGE_GET_DEVICE_NUMBER, 0,
                 Answer(DeviceNumber(7)));
  EXPECT_FALSE(reader.GetUsbSerial(L'E'));
  EXPECT_EQ(reader.m_message,
            L"GetUsbSerial: 无法打开 \\\\.\\PhysicalDrive7, 错误码 2");
  EXPECT_EQ(reader.m_serial, L"");
  EXPECT_EQ(reader.m_model, L"");
}

TEST_F(GetUsbSerialTest, ReadsDescriptorTextsOnlyInsideTheReturnedBytes) {
  const Bytes descriptor = DeviceDescriptor("MODEL", "SERIAL12");
  const DWORD serialOffset = sizeof(STORAGE_DEVICE_DESCRIPTOR) + 6;
  struct Case {
    DWORD returned;
    std::wstring serial;
    std::wstring model;
  };
  const Case cases[] = {
      {serialOffset + 4, L"SERI", L"MODEL"},
      {serialOffset, L"", L"MODEL"},
      {sizeof(STORAGE_DEVICE_DESCRIPTOR) + 3, L"", L"MOD"},
      {sizeof(STORAGE_DEVICE_DESCRIPTOR) - 1, L"", L""},  // too short to use
  };
  for (const Case& c : cases) {
    fake_device::Reply reply = Answer(descriptor);
    reply.returned = c.returned;
    AnswerDescriptor(reply);
    DriveSerialReader one;
    one.GetUsbSerial(L'E');
    EXPECT_EQ(one.m_serial, c.serial) << c.returned;
    EXPECT_EQ(one.m_model, c.model) << c.returned;
  }
}

TEST_F(GetUsbSerialTest, WalksIdentifiersOnlyInsideTheReturnedBytes) {
  const Bytes identifiers = DeviceIdDescriptor({
      {StorageIdCodeSetBinary, "BIN"},    // record at 12, 19 bytes
      {StorageIdCodeSetAscii, "ASCII1"},  // record at 31, 22 bytes
  });
  struct Case {
    DWORD returned;
    ULONG count;
    std::wstring serial;
  };
  const Case cases[] = {
      {53, 2, L"ASCII1"},
      {52, 2, L""},  // the second record's text ends past the reply
      {46, 2, L""},  // its head does not even fit
      {53, 1, L""},  // only the first record counts
      {53, 0, L""},
      {15, 2, L""},  // too short to use
  };
  for (const Case& c : cases) {
    fake_device::Reply reply = Answer(identifiers);
    std::memcpy(reply.bytes.data() + 8, &c.count, sizeof c.count);
    reply.returned = c.returned;
    AnswerIdentifiers(reply);
    DriveSerialReader one;
    one.GetUsbSerial(L'E');
    EXPECT_EQ(one.m_serial, c.serial) << c.returned << '/' << c.count;
  }
}

TEST_F(GetUsbSerialTest, StopsTheWalkAtALastRecord) {
  Bytes identifiers = DeviceIdDescriptor({
      {StorageIdCodeSetBinary, "BIN"},
      {StorageIdCodeSetAscii, "ASCII1"},
  });
  // The first record says it is the last one.
  identifiers[12 + offsetof(STORAGE_IDENTIFIER, NextOffset)] = 0;
  AnswerIdentifiers(Answer(identifiers));
  EXPECT_FALSE(reader.GetUsbSerial(L'E'));
}

TEST_F(GetUsbSerialTest, ReadsTheSerialNumberPageOnlyInsideTheTransfer) {
  struct Case {
    std::string serial;
    DWORD transferred;
    std::wstring found;
  };
  const Case cases[] = {
      {"PAGE01", 10, L"PAGE01"},
      {"PAGE01", 9, L""},  // the page says more than was transferred
      // The longest page: its head and text fill the whole request.
      {std::string(252, 'P'), 256, std::wstring(252, L'P')},
      {std::string(253, 'P'), 256, L""},  // longer than the buffer
      {"", 4, L""},
  };
  for (const Case& c : cases) {
    fake_device::Reply reply = Answer(SerialNumberPage(c.serial));
    reply.returned = c.transferred;
    AnswerInquiry(kSerialPage, reply);
    DriveSerialReader one;
    EXPECT_EQ(one.GetUsbSerial(L'E'), !c.found.empty()) << c.serial.size();
    EXPECT_EQ(one.m_serial, c.found);
  }
}

}  // namespace

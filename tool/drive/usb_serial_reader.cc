#include <cstring>
#include <iterator>
#include <string>

#include "drive/device_io.h"
#include "drive/device_reply.h"
#include "drive/drive_serial_reader.h"
#include "drive/drive_text.h"
#include "drive/scoped_handle.h"
#include "drive/storage_query.h"
#include "drive/wide_format.h"

namespace {

constexpr DWORD kDescriptorReplySize = 512;
constexpr DWORD kIdentifierReplySize = 1024;
constexpr ULONG kSerialPageSize = 256;
constexpr ULONG kInquirySize = 36;
constexpr size_t kSerialPageHeadSize = 4;
constexpr UCHAR kInquiry = 0x12;
// Asks for the whole buffer (allocation length 256 in CDB bytes 3 and 4), so
// that the longest page, 4 + 252 bytes, can arrive.
constexpr UCHAR kSerialPageRequest[6] = {
    kInquiry, 0x01, 0x80, kSerialPageSize >> 8, kSerialPageSize & 0xFF, 0x00};
constexpr UCHAR kStandardInquiryRequest[6] = {kInquiry, 0x00,         0x00,
                                              0x00,     kInquirySize, 0x00};

// The text at `offset`, up to its zero byte or the end of the reply, without
// its blanks; empty when the offset lies outside the reply.
std::string ReplyText(const unsigned char* reply, DWORD returned,
                      DWORD offset) {
  if (offset == 0 || offset >= returned) return std::string();
  const char* text = reinterpret_cast<const char*>(reply + offset);
  return TrimSpaces(text, strnlen(text, returned - offset));
}

struct DescriptorTexts {
  std::string model;
  std::string serial;
};

DescriptorTexts ReadDeviceDescriptor(HANDLE drive) {
  unsigned char reply[kDescriptorReplySize];
  DWORD returned = 0;
  if (!QueryStorageProperty(drive, StorageDeviceProperty, reply, sizeof reply,
                            &returned) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return {};
  }
  STORAGE_DEVICE_DESCRIPTOR descriptor;
  std::memcpy(&descriptor, reply, sizeof descriptor);
  return {ReplyText(reply, returned, descriptor.ProductIdOffset),
          ReplyText(reply, returned, descriptor.SerialNumberOffset)};
}

// The first ASCII identifier that is not blank. The walk stops at the first
// record that does not lie wholly inside the reply.
std::string ReadAsciiIdentifier(HANDLE drive) {
  unsigned char reply[kIdentifierReplySize];
  DWORD returned = 0;
  if (!QueryStorageProperty(drive, StorageDeviceIdProperty, reply, sizeof reply,
                            &returned) ||
      returned < 16) {
    return std::string();
  }
  STORAGE_DEVICE_ID_DESCRIPTOR descriptor;
  std::memcpy(&descriptor, reply,
              offsetof(STORAGE_DEVICE_ID_DESCRIPTOR, Identifiers));
  constexpr size_t kHeadSize = offsetof(STORAGE_IDENTIFIER, Identifier);
  size_t position = offsetof(STORAGE_DEVICE_ID_DESCRIPTOR, Identifiers);
  for (ULONG i = 0; i < descriptor.NumberOfIdentifiers; ++i) {
    if (position + kHeadSize > returned) break;
    STORAGE_IDENTIFIER identifier;
    std::memcpy(&identifier, reply + position, kHeadSize);
    const size_t textStart = position + kHeadSize;
    if (textStart + identifier.IdentifierSize > returned) break;
    if (identifier.CodeSet == StorageIdCodeSetAscii) {
      std::string text =
          TrimSpaces(reinterpret_cast<const char*>(reply + textStart),
                     identifier.IdentifierSize);
      if (!text.empty()) return text;
    }
    if (identifier.NextOffset == 0) break;
    position += identifier.NextOffset;
  }
  return std::string();
}

// INQUIRY through SCSI pass-through into `data`, zeroed first; `transferred`
// tells how many of its bytes the device filled.
bool Inquiry(HANDLE drive, const UCHAR (&cdb)[6], unsigned char* data,
             ULONG size, ULONG* transferred) {
  std::memset(data, 0, size);
  SCSI_PASS_THROUGH_DIRECT request = {};
  request.Length = sizeof request;
  request.CdbLength = sizeof cdb;
  request.DataIn = SCSI_IOCTL_DATA_IN;
  request.DataTransferLength = size;
  request.TimeOutValue = 2;
  request.DataBuffer = data;
  std::memcpy(request.Cdb, cdb, sizeof cdb);
  DWORD returned = 0;
  if (!device_io::Control(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request,
                          sizeof request, &request, sizeof request,
                          &returned)) {
    return false;
  }
  *transferred =
      request.DataTransferLength < size ? request.DataTransferLength : size;
  KeepReturnedBytes(data, size, *transferred);
  return true;
}

// The unit serial number page (0x80), without its blanks.
std::string ReadUnitSerialNumber(HANDLE drive) {
  unsigned char page[kSerialPageSize];
  ULONG transferred = 0;
  if (!Inquiry(drive, kSerialPageRequest, page, sizeof page, &transferred)) {
    return std::string();
  }
  const size_t length = page[3];
  if (length == 0 || kSerialPageHeadSize + length > transferred) {
    return std::string();
  }
  return TrimSpaces(reinterpret_cast<const char*>(page + kSerialPageHeadSize),
                    length);
}

// Vendor and product of the standard inquiry data, joined by one blank.
bool ReadInquiryModel(HANDLE drive, std::string* model) {
  unsigned char data[kInquirySize];
  ULONG transferred = 0;
  if (!Inquiry(drive, kStandardInquiryRequest, data, sizeof data,
               &transferred)) {
    return false;
  }
  *model = TrimSpaces(reinterpret_cast<const char*>(data + 8), 8) + " " +
           TrimSpaces(reinterpret_cast<const char*>(data + 16), 16);
  return true;
}

// Stores a driver text unless it is empty.
bool Take(const std::string& text, std::wstring* target) {
  if (text.empty()) return false;
  *target = NarrowToWide(text.c_str());
  return true;
}

}  // namespace

bool DriveSerialReader::GetUsbSerial(wchar_t letter) {
  wchar_t volumePath[16];
  FormatWide(volumePath, std::size(volumePath), L"\\\\.\\%c:", letter);
  ScopedHandle volume(device_io::Open(volumePath, 0));
  if (!volume.IsValid()) {
    const DWORD error = device_io::LastError();
    SetMessage(L"GetUsbSerial: 无法打开卷 %s, 错误码 %d", volumePath,
               static_cast<int>(error));
    return false;
  }
  DWORD deviceNumber = 0;
  if (!QueryDeviceNumber(volume.Get(), &deviceNumber)) {
    const DWORD error = device_io::LastError();
    SetMessage(L"GetUsbSerial: IOCTL_STORAGE_GET_DEVICE_NUMBER 失败, 错误码 %d",
               static_cast<int>(error));
    return false;
  }
  wchar_t drivePath[32];
  FormatWide(drivePath, std::size(drivePath), L"\\\\.\\PhysicalDrive%lu",
             deviceNumber);
  ScopedHandle drive(device_io::Open(drivePath, 0));
  if (!drive.IsValid()) {
    const DWORD error = device_io::LastError();
    SetMessage(L"GetUsbSerial: 无法打开 %s, 错误码 %d", drivePath,
               static_cast<int>(error));
    return false;
  }

  const DescriptorTexts descriptor = ReadDeviceDescriptor(drive.Get());
  Take(descriptor.model, &m_model);
  if (Take(descriptor.serial, &m_serial)) return true;

  bool found = Take(ReadAsciiIdentifier(drive.Get()), &m_serial);
  // The serial number page, when there is one, outranks the identifier.
  found = Take(ReadUnitSerialNumber(drive.Get()), &m_serial) || found;
  std::string model;
  if (ReadInquiryModel(drive.Get(), &model)) Take(model, &m_model);
  if (!found) SetMessage(L"GetUsbSerial: 设备未提供可用序列号");
  return found;
}

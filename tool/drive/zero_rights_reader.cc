#include <iterator>
#include <vector>

#include "drive/descriptor_string.h"
#include "drive/device_io.h"
#include "drive/drive_serial_reader.h"
#include "drive/drive_text.h"
#include "drive/scoped_handle.h"
#include "drive/storage_query.h"
#include "drive/wide_format.h"

namespace {

constexpr DWORD kDescriptorReplySize = 10000;

// An offset outside the returned bytes names no text.
int32_t TextOffset(DWORD offset, DWORD returned) {
  return offset < returned ? static_cast<int32_t>(offset) : 0;
}

}  // namespace

bool DriveSerialReader::ReadPhysicalDriveInNTWithZeroRights(int driveNumber) {
  wchar_t path[256];
  FormatWide(path, std::size(path), L"\\\\.\\PhysicalDrive%d", driveNumber);
  ScopedHandle drive(device_io::Open(path, 0));
  if (!drive.IsValid()) {
    SetMessage(
        L"%d ReadPhysicalDriveInNTWithZeroRights ERROR CreateFile(%s) "
        L"returned INVALID_HANDLE_VALUE",
        267, path);
    return false;
  }
  // One zero byte more than the driver may fill, so that every text of the
  // reply ends inside the buffer.
  std::vector<unsigned char> reply(kDescriptorReplySize + 1, 0);
  DWORD returned = 0;
  if (!QueryStorageProperty(drive.Get(), StorageDeviceProperty, reply.data(),
                            kDescriptorReplySize, &returned)) {
    const DWORD error = device_io::LastError();
    SetMessage(L"DeviceIOControl IOCTL_STORAGE_QUERY_PROPERTY error = %d",
               static_cast<int>(error));
    return false;
  }
  const auto* descriptor =
      reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(reply.data());
  // Zeroed: the acceptance also looks at character 20 of a shorter serial.
  char model[kDescriptorTextSize] = {};
  char serial[kDescriptorTextSize] = {};
  DecodeDescriptorString(
      reply.data(), TextOffset(descriptor->ProductIdOffset, returned), model);
  DecodeDescriptorString(reply.data(),
                         TextOffset(descriptor->SerialNumberOffset, returned),
                         serial);
  if (!m_rawSerial.empty() || !IsPlausibleSerial(serial)) return false;
  m_rawSerial = serial;
  m_serial = NarrowToWide(serial);
  m_model = NarrowToWide(model);
  m_method = kMethodZeroRights;
  m_driveNumber = driveNumber;
  return true;
}

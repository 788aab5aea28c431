/*
 * Reads a physical drive's IDENTIFY data through SMART. It opens the drive for read and write,
 * requires SMART_GET_VERSION to succeed, sends IDENTIFY DEVICE and hands the returned words to
 * ParseIdentifyData. Only an accepted parse records the SMART method and the drive number. A
 * failed open, version query or request sets a message; a failed allocation or a refused parse
 * returns false without one.
 */
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "drive/device_io.h"
#include "drive/device_reply.h"
#include "drive/drive_serial_reader.h"
#include "drive/identify_request.h"
#include "drive/scoped_handle.h"
#include "drive/wide_format.h"

bool DriveSerialReader::ReadPhysicalDriveInNTUsingSmart(int driveNumber) {
  wchar_t path[256];
  FormatWide(path, std::size(path), L"\\\\.\\PhysicalDrive%d", driveNumber);
  ScopedHandle drive(device_io::Open(path, GENERIC_READ | GENERIC_WRITE));
  if (!drive.IsValid()) {
    const DWORD error = device_io::LastError();
    SetMessage(
        L"%d ReadPhysicalDriveInNTUsingSmart ERROR CreateFile(%s) "
        L"returned INVALID_HANDLE_VALUE Error Code %d",
        190, path, static_cast<int>(error));
    return false;
  }
  GETVERSIONINPARAMS version;
  // The version reply is not inspected; only whether the query succeeds decides whether the read
  // goes on.
  if (!QuerySmartVersion(drive.Get(), &version)) {
    const DWORD error = device_io::LastError();
    SetMessage(
        L"%d ReadPhysicalDriveInNTUsingSmart ERROR "
        L"DeviceIoControl(%d, SMART_GET_VERSION) returned 0, error is %d",
        203, HandleNumber(drive.Get()), static_cast<int>(error));
    return false;
  }
  // Request and reply share one block: the request, then room for the
  // IDENTIFY data after the 16-byte reply head.
  constexpr DWORD kBlockSize = sizeof(SENDCMDINPARAMS) + kIdentifyDataSize;
  std::unique_ptr<unsigned char[]> block(
      new (std::nothrow) unsigned char[kBlockSize]());
  if (!block) return false;
  const SENDCMDINPARAMS request = IdentifyRequest(driveNumber, kIdentifyDevice);
  std::memcpy(block.get(), &request, sizeof request);
  DWORD returned = 0;
  if (!device_io::Control(drive.Get(), SMART_RCV_DRIVE_DATA, block.get(),
                          sizeof request, block.get(), kBlockSize, &returned)) {
    const DWORD error = device_io::LastError();
    SetMessage(L"SMART_RCV_DRIVE_DATA IOCTL error is %d",
               static_cast<int>(error));
    return false;
  }
  KeepReturnedBytes(block.get(), kBlockSize, returned);
  // The words start after the 16-byte SENDCMDOUTPARAMS head. On a refused parse, m_method and
  // m_driveNumber keep their earlier values.
  if (!ParseIdentifyData(
          IdentifyWordsAt(block.get() + offsetof(SENDCMDOUTPARAMS, bBuffer)))) {
    return false;
  }
  m_method = kMethodSmart;
  m_driveNumber = driveNumber;
  return true;
}

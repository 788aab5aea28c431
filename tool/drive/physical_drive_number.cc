/*
 * Maps a drive letter to its physical drive number by opening the volume without access rights and
 * querying its storage device number; -1 on any failure.
 */
#include <iterator>

#include "drive/device_io.h"
#include "drive/drive_serial_reader.h"
#include "drive/scoped_handle.h"
#include "drive/storage_query.h"
#include "drive/wide_format.h"

int GetPhysicalDriveNumber(wchar_t letter) {
  wchar_t path[256];
  FormatWide(path, std::size(path), L"\\\\.\\%c:", letter);
  ScopedHandle volume(device_io::Open(path, 0));
  DWORD number = 0;
  if (!volume.IsValid() || !QueryDeviceNumber(volume.Get(), &number)) {
    return -1;
  }
  return static_cast<int>(number);
}

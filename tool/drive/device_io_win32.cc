#include "drive/device_io.h"

namespace device_io {

HANDLE Open(const wchar_t* path, DWORD access) {
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

bool Control(HANDLE device, DWORD code, void* input, DWORD inputSize,
             void* output, DWORD outputSize, DWORD* returned) {
  return DeviceIoControl(device, code, input, inputSize, output, outputSize,
                         returned, nullptr) != FALSE;
}

void Close(HANDLE device) { CloseHandle(device); }

DWORD LastError() { return GetLastError(); }

bool VolumeInformation(const wchar_t* root, wchar_t* volumeName,
                       DWORD volumeNameSize, DWORD* serialNumber,
                       DWORD* maxComponentLength, DWORD* flags,
                       wchar_t* fileSystemName, DWORD fileSystemNameSize) {
  return GetVolumeInformationW(root, volumeName, volumeNameSize, serialNumber,
                               maxComponentLength, flags, fileSystemName,
                               fileSystemNameSize) != FALSE;
}

}  // namespace device_io

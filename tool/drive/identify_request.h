#ifndef OMBRA_DRIVE_IDENTIFY_REQUEST_H_
#define OMBRA_DRIVE_IDENTIFY_REQUEST_H_

#include <windows.h>

#include "drive/drive_serial_reader.h"
#include "drive/windows_storage.h"

constexpr BYTE kIdentifyDevice = 0xEC;
constexpr BYTE kIdentifyPacketDevice = 0xA1;
constexpr DWORD kIdentifyDataSize = 2 * DriveSerialReader::kIdentifyWordCount;

// The SMART request reading one drive's IDENTIFY data with `command`.
SENDCMDINPARAMS IdentifyRequest(int driveNumber, BYTE command);

// SMART_GET_VERSION into `version`; what the driver did not return reads 0.
bool QuerySmartVersion(HANDLE device, GETVERSIONINPARAMS* version);

// The IDENTIFY words, little-endian, from the 512 bytes at `data`.
DriveSerialReader::IdentifyWords IdentifyWordsAt(const unsigned char* data);

#endif  // OMBRA_DRIVE_IDENTIFY_REQUEST_H_

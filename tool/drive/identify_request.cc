/*
 * Builds the SMART IDENTIFY request, turns a reply buffer into 16-bit IDENTIFY words, and queries
 * a device's SMART version. The drive readers use these to build their requests and decode the
 * replies.
 */
#include "drive/identify_request.h"

#include "drive/device_io.h"
#include "drive/device_reply.h"

SENDCMDINPARAMS IdentifyRequest(int driveNumber, BYTE command) {
  SENDCMDINPARAMS request = {};
  request.cBufferSize = kIdentifyDataSize;
  request.irDriveRegs.bSectorCountReg = 1;
  // Bit 4 of the drive/head register selects the second drive of a channel.
  request.irDriveRegs.bDriveHeadReg = (driveNumber & 1) ? 0xB0 : 0xA0;
  request.irDriveRegs.bCommandReg = command;
  request.bDriveNumber = static_cast<BYTE>(driveNumber);
  return request;
}

DriveSerialReader::IdentifyWords IdentifyWordsAt(const unsigned char* data) {
  DriveSerialReader::IdentifyWords words;
  for (size_t i = 0; i < words.size(); ++i) {
    // Word i is built from bytes 2i and 2i+1, low byte first, so bytes 0x34, 0x12 give 0x1234.
    // This reads 2 * words.size() bytes from data.
    words[i] = static_cast<uint32_t>(data[2 * i]) |
               static_cast<uint32_t>(data[2 * i + 1]) << 8;
  }
  return words;
}

bool QuerySmartVersion(HANDLE device, GETVERSIONINPARAMS* version) {
  *version = {};
  DWORD returned = 0;
  if (!device_io::Control(device, SMART_GET_VERSION, nullptr, 0, version,
                          sizeof *version, &returned)) {
    return false;
  }
  KeepReturnedBytes(version, sizeof *version, returned);
  return true;
}

#ifndef OMBRA_TESTS_DRIVE_REPLIES_H_
#define OMBRA_TESTS_DRIVE_REPLIES_H_

#include <windows.h>

#include <string>
#include <vector>

#include "drive/drive_serial_reader.h"

// Driver replies crafted byte for byte, as the fake device hands them out.
namespace drive_replies {

using Bytes = std::vector<unsigned char>;

// IDENTIFY data with the two text fields, each padded with blanks to its
// width (20 and 40 characters), high byte first in each word.
Bytes IdentifyData(const std::string& serial, const std::string& model);
DriveSerialReader::IdentifyWords IdentifyWords(const std::string& serial,
                                               const std::string& model);

Bytes SmartVersion(BYTE ideDeviceMap);
// SMART_RCV_DRIVE_DATA: a 16-byte reply head, then the IDENTIFY data.
Bytes SmartIdentify(const Bytes& identify);
// IOCTL_SCSI_MINIPORT: the SRB_IO_CONTROL head, then as SmartIdentify.
Bytes MiniportIdentify(const Bytes& identify);

// A STORAGE_DEVICE_DESCRIPTOR followed by its texts, each zero-terminated;
// a text left empty gets the offset 0.
Bytes DeviceDescriptor(const std::string& product, const std::string& serial);

struct Identifier {
  STORAGE_IDENTIFIER_CODE_SET codeSet;
  std::string bytes;
};
// A STORAGE_DEVICE_ID_DESCRIPTOR with its records in a chain.
Bytes DeviceIdDescriptor(const std::vector<Identifier>& identifiers);

// The unit serial number page (0x80) with its page length.
Bytes SerialNumberPage(const std::string& serial);
// Standard inquiry data; vendor and product are blank-padded to 8 and 16.
Bytes StandardInquiry(const std::string& vendor, const std::string& product);

Bytes DeviceNumber(DWORD number);

}  // namespace drive_replies

#endif  // OMBRA_TESTS_DRIVE_REPLIES_H_

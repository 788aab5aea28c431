#include <cstring>
#include <iterator>

#include "drive/device_io.h"
#include "drive/device_reply.h"
#include "drive/drive_serial_reader.h"
#include "drive/identify_request.h"
#include "drive/scoped_handle.h"
#include "drive/wide_format.h"

namespace {

// The miniport request: an SRB_IO_CONTROL head, the SMART request, and room
// for the SMART reply head and the IDENTIFY data.
constexpr DWORD kRequestSize =
    sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDINPARAMS) - 1;
constexpr DWORD kReplyLength =
    offsetof(SENDCMDOUTPARAMS, bBuffer) + kIdentifyDataSize + 1;
constexpr DWORD kBlockSize = sizeof(SRB_IO_CONTROL) + kReplyLength;
constexpr DWORD kIdentifyDataOffset =
    sizeof(SRB_IO_CONTROL) + offsetof(SENDCMDOUTPARAMS, bBuffer);
// A drive that leaves the model field empty has not answered.
constexpr DWORD kFirstModelByte = 54;

static_assert(kRequestSize == 60 && kBlockSize == 557, "miniport block");

void FillIdentifyRequest(unsigned char* block, int target) {
  std::memset(block, 0, kBlockSize);
  SRB_IO_CONTROL head = {};
  head.HeaderLength = sizeof head;
  std::memcpy(head.Signature, "SCSIDISK", sizeof head.Signature);
  head.Timeout = 10000;
  head.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
  head.Length = kReplyLength;
  std::memcpy(block, &head, sizeof head);
  SENDCMDINPARAMS request = {};
  request.irDriveRegs.bCommandReg = kIdentifyDevice;
  request.bDriveNumber = static_cast<BYTE>(target);
  std::memcpy(block + sizeof head, &request, sizeof request - 1);
}

}  // namespace

bool DriveSerialReader::ReadDriveViaScsiMiniport(int port) {
  wchar_t path[256];
  FormatWide(path, std::size(path), L"\\\\.\\Scsi%d:", port);
  ScopedHandle adapter(device_io::Open(path, GENERIC_READ | GENERIC_WRITE));
  if (!adapter.IsValid()) return false;
  bool accepted = false;
  unsigned char block[kBlockSize];
  // Both targets are asked; the first one accepted keeps its serial, since
  // ParseIdentifyData refuses while one is stored.
  for (int target = 0; target < 2; ++target) {
    FillIdentifyRequest(block, target);
    DWORD returned = 0;
    if (!device_io::Control(adapter.Get(), IOCTL_SCSI_MINIPORT, block,
                            kRequestSize, block, kBlockSize, &returned)) {
      continue;
    }
    KeepReturnedBytes(block, kBlockSize, returned);
    if (block[kIdentifyDataOffset + kFirstModelByte] == 0) continue;
    if (ParseIdentifyData(IdentifyWordsAt(block + kIdentifyDataOffset))) {
      m_method = kMethodScsiMiniport;
      m_driveNumber = target;
      accepted = true;
    }
  }
  return accepted;
}

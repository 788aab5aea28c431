/*
 * Implements the device_io calls against the one live fake_device::Script, which a test creates:
 * each device_io function forwards to it through g_script. The Script opens only the paths added
 * to it, handing out made-up handles. It answers each control request by path, control code and
 * selector, and records every open and request for the test to inspect. Each failure sets the
 * error that device_io::LastError then returns.
 */
#include "fake_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drive/device_io.h"
#include "drive/windows_storage.h"

namespace fake_device {
namespace {

// Set by the Script constructor and cleared by its destructor.
Script* g_script = nullptr;

// Aborting stops the reader from running on with device results nobody scripted.
Script& Current() {
  // A device call outside a Script is a fault of the test itself.
  if (g_script == nullptr) {
    ADD_FAILURE() << "device call without a fake_device::Script";
    std::abort();
  }
  return *g_script;
}

// At most size bytes are copied: a longer reply is cut, and a shorter one leaves the rest of the
// buffer as it was.
void CopyCut(const std::vector<unsigned char>& bytes, void* target,
             size_t size) {
  std::memcpy(target, bytes.data(), std::min(bytes.size(), size));
}

// A device sends no more than the command asks for. Every pass-through
// command of the readers is an INQUIRY, whose allocation length is CDB bytes
// 3 and 4.
ULONG InquiryAllocationLength(const SCSI_PASS_THROUGH_DIRECT& request) {
  // Cdb[3] is the high byte and Cdb[4] the low one, so 0x01 and 0x00 give 256.
  return static_cast<ULONG>(request.Cdb[3]) << 8 | request.Cdb[4];
}

// An input too short for its structure gives selector 0, the same as any other control code. For
// the miniport the selector is the bDriveNumber byte of the SENDCMDINPARAMS that follows the
// SRB_IO_CONTROL header.
uint32_t RequestSelector(DWORD code, const void* input, DWORD inputSize) {
  const auto* bytes = static_cast<const unsigned char*>(input);
  if (code == IOCTL_STORAGE_QUERY_PROPERTY &&
      inputSize >= sizeof(STORAGE_PROPERTY_QUERY)) {
    return static_cast<const STORAGE_PROPERTY_QUERY*>(input)->PropertyId;
  }
  if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT &&
      inputSize >= sizeof(SCSI_PASS_THROUGH_DIRECT)) {
    return static_cast<const SCSI_PASS_THROUGH_DIRECT*>(input)->Cdb[2];
  }
  constexpr size_t kTarget =
      sizeof(SRB_IO_CONTROL) + offsetof(SENDCMDINPARAMS, bDriveNumber);
  if (code == IOCTL_SCSI_MINIPORT && inputSize > kTarget) {
    return bytes[kTarget];
  }
  return 0;
}

}  // namespace

Reply Answer(std::vector<unsigned char> bytes) {
  Reply reply;
  // The whole reply is announced as returned.
  reply.returned = static_cast<DWORD>(bytes.size());
  reply.bytes = std::move(bytes);
  return reply;
}

Reply Failure(DWORD error) {
  Reply reply;
  // A failing reply carries no bytes; Control returns false and sets error.
  reply.succeeds = false;
  reply.error = error;
  return reply;
}

Script::Script() {
  // EXPECT and not ASSERT, so a second Script still takes over g_script after the failure is
  // reported.
  EXPECT_EQ(g_script, nullptr) << "one fake_device::Script at a time";
  g_script = this;
}

Script::~Script() {
  // Each handle still open is reported; clearing g_script makes any later device call abort.
  for (const auto& [handle, path] : m_openHandles) {
    ADD_FAILURE() << "handle of " << testing::PrintToString(path)
                  << " left open";
  }
  g_script = nullptr;
}

void Script::AddDevice(const std::wstring& path) { m_devices.push_back(path); }

void Script::Answer(const std::wstring& path, DWORD code, uint32_t selector,
                    Reply reply) {
  // A later Answer for the same path, code and selector replaces the earlier reply.
  m_replies[{path, code, selector}] = std::move(reply);
}

void Script::SetVolumeSerial(const std::wstring& root, DWORD serialNumber) {
  m_volumeSerials[root] = serialNumber;
}

// Stores the error and returns false, so callers can write return Fail(...).
bool Script::Fail(DWORD error) {
  m_lastError = error;
  return false;
}

HANDLE Script::Open(const wchar_t* path, DWORD access) {
  // Every open is recorded, failed ones included, and paths must match exactly.
  m_opened.push_back({path, access});
  if (std::find(m_devices.begin(), m_devices.end(), path) == m_devices.end()) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Handles count up from 0x100 and are never reused within one Script, so they are never null or
  // INVALID_HANDLE_VALUE.
  const auto handle = reinterpret_cast<HANDLE>(m_nextHandle++);
  m_openHandles[handle] = path;
  return handle;
}

bool Script::Control(HANDLE device, DWORD code, void* input, DWORD inputSize,
                     void* output, DWORD outputSize, DWORD* returned) {
  const auto open = m_openHandles.find(device);
  if (open == m_openHandles.end()) {
    ADD_FAILURE() << "request on a handle that is not open";
    return Fail(ERROR_INVALID_HANDLE);
  }
  const uint32_t selector = RequestSelector(code, input, inputSize);
  const auto* inputBytes = static_cast<const unsigned char*>(input);
  // The request is recorded before its reply is looked up, so unscripted and failing requests show
  // up too; the input bytes are copied only when input is non-null.
  m_requests.push_back({open->second,
                        code,
                        selector,
                        {inputBytes, inputBytes + (input ? inputSize : 0)}});
  const auto found = m_replies.find({open->second, code, selector});
  if (found == m_replies.end()) return Fail(ERROR_INVALID_FUNCTION);
  const Reply& reply = found->second;
  if (!reply.succeeds) return Fail(reply.error);
  // For a pass-through, output is the request structure itself: data goes into its DataBuffer, cut
  // to the smaller of DataTransferLength and the INQUIRY allocation length, and DataTransferLength
  // is rewritten to the bytes announced. With 255 and 96 as these limits and a 120-byte reply, 96
  // bytes are copied and reported.
  if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT) {
    auto* request = static_cast<SCSI_PASS_THROUGH_DIRECT*>(output);
    const ULONG limit = std::min(request->DataTransferLength,
                                 InquiryAllocationLength(*request));
    CopyCut(reply.bytes, request->DataBuffer, limit);
    request->DataTransferLength = std::min<ULONG>(reply.returned, limit);
    *returned = sizeof *request;
    return true;
  }
  // For other codes both the bytes and the returned count are cut to outputSize.
  CopyCut(reply.bytes, output, outputSize);
  *returned = std::min(reply.returned, outputSize);
  return true;
}

void Script::Close(HANDLE device) {
  // Closing an unknown handle, or one already closed, fails the test.
  if (m_openHandles.erase(device) == 0) {
    ADD_FAILURE() << "closing a handle that is not open";
  }
}

bool Script::VolumeSerial(const wchar_t* root, DWORD* serialNumber) {
  const auto found = m_volumeSerials.find(root);
  // The root must match a SetVolumeSerial call exactly; otherwise ERROR_PATH_NOT_FOUND is set and
  // serialNumber is left untouched.
  if (found == m_volumeSerials.end()) return Fail(ERROR_PATH_NOT_FOUND);
  *serialNumber = found->second;
  return true;
}

}  // namespace fake_device

namespace device_io {

HANDLE Open(const wchar_t* path, DWORD access) {
  return fake_device::Current().Open(path, access);
}

bool Control(HANDLE device, DWORD code, void* input, DWORD inputSize,
             void* output, DWORD outputSize, DWORD* returned) {
  return fake_device::Current().Control(device, code, input, inputSize, output,
                                        outputSize, returned);
}

void Close(HANDLE device) { fake_device::Current().Close(device); }

// The error of the Script's most recent failure; successful calls do not reset it.
DWORD LastError() { return fake_device::Current().lastError(); }

bool VolumeInformation(const wchar_t* root, wchar_t* volumeName,
                       DWORD volumeNameSize, DWORD* serialNumber,
                       DWORD* /*maxComponentLength*/, DWORD* /*flags*/,
                       wchar_t* fileSystemName, DWORD fileSystemNameSize) {
  // The name buffers are emptied whenever they have room, and only the serial comes from the
  // Script; the component length and flags are never written.
  if (volumeNameSize > 0) volumeName[0] = L'\0';
  if (fileSystemNameSize > 0) fileSystemName[0] = L'\0';
  return fake_device::Current().VolumeSerial(root, serialNumber);
}

}  // namespace device_io

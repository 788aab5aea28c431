#ifndef OMBRA_TESTS_FAKE_DEVICE_H_
#define OMBRA_TESTS_FAKE_DEVICE_H_

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A scripted stand-in for the storage drivers, linked in place of the Win32
// device calls. A test scripts the devices it needs on a Script; every other
// path fails to open and every unscripted request fails.
namespace fake_device {

struct Reply {
  // What the driver writes: into the output buffer, or for a pass-through
  // INQUIRY into its data buffer. Cut to the buffer's size.
  std::vector<unsigned char> bytes;
  // What it says it wrote (for a pass-through: data bytes transferred); may
  // be fewer than `bytes`, whose rest then lies in the buffer unannounced.
  DWORD returned = 0;
  bool succeeds = true;
  DWORD error = 0;
};

// The usual reply: succeeds and announces all its bytes.
Reply Answer(std::vector<unsigned char> bytes);
Reply Failure(DWORD error);

struct Opened {
  std::wstring path;
  DWORD access;
  bool operator==(const Opened& other) const {
    return path == other.path && access == other.access;
  }
};

struct Request {
  std::wstring path;
  DWORD code;
  uint32_t selector;
  std::vector<unsigned char> input;
};

// The answering script while it lives; at its end every handle opened must
// have been closed exactly once.
class Script {
 public:
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  void AddDevice(const std::wstring& path);
  // `selector` tells apart the requests that share a control code: the
  // property of a storage query, the page code of a pass-through INQUIRY,
  // the target of a miniport IDENTIFY; 0 for all other requests.
  void Answer(const std::wstring& path, DWORD code, uint32_t selector,
              Reply reply);
  void SetVolumeSerial(const std::wstring& root, DWORD serialNumber);

  const std::vector<Opened>& opened() const { return m_opened; }
  const std::vector<Request>& requests() const { return m_requests; }

  // The device calls, as the readers make them.
  HANDLE Open(const wchar_t* path, DWORD access);
  bool Control(HANDLE device, DWORD code, void* input, DWORD inputSize,
               void* output, DWORD outputSize, DWORD* returned);
  void Close(HANDLE device);
  bool VolumeSerial(const wchar_t* root, DWORD* serialNumber);
  DWORD lastError() const { return m_lastError; }

 private:
  using RequestKey = std::tuple<std::wstring, DWORD, uint32_t>;

  bool Fail(DWORD error);

  std::vector<std::wstring> m_devices;
  std::map<RequestKey, Reply> m_replies;
  std::map<std::wstring, DWORD> m_volumeSerials;
  std::map<HANDLE, std::wstring> m_openHandles;
  std::vector<Opened> m_opened;
  std::vector<Request> m_requests;
  intptr_t m_nextHandle = 0x100;
  DWORD m_lastError = 0;
};

}  // namespace fake_device

#endif  // OMBRA_TESTS_FAKE_DEVICE_H_

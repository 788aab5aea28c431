#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "platform.h"

namespace tessor {
namespace {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
// The code page of narrow debugger output.
constexpr UINT kDebuggerCodePage = 936;

const wchar_t* NativePath(const std::u16string& path) {
  return reinterpret_cast<const wchar_t*>(path.c_str());
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The file calls take paths of fewer than MAX_PATH units; longer ones only
// in the extended form ("\\?\C:\...", "\\?\UNC\server\share\..."), which
// must be a full path without "." or ".." and with backslashes alone:
// GetFullPathNameW makes one. A path that fits is passed on as it is.
std::wstring FileCallPath(const std::u16string& path) {
  const std::wstring given(NativePath(path));
  if (given.size() < MAX_PATH || StartsWith(given, L"\\\\?\\")) return given;
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return given;
  std::wstring full(needed, L'\0');
  const DWORD length =
      GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return given;
  full.resize(length);
  if (full.size() < MAX_PATH || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

uint64_t Combined(DWORD high, DWORD low) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

// 100-nanosecond units since 1970-01-01.
int64_t UnixFileTime(const FILETIME& time) {
  return static_cast<int64_t>(Combined(time.dwHighDateTime, time.dwLowDateTime)) -
         kUnixEpochInFileTime;
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

HandlePtr OwnedHandle(HANDLE handle) {
  return HandlePtr(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

const wchar_t* NativeText(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

// The UTF-8 form of text[0, length) into buffer (bytes > 0); 0 when it does
// not fit.
int EncodeUtf8(const char16_t* text, size_t length, char* buffer, int bytes) {
  return WideCharToMultiByte(CP_UTF8, 0, NativeText(text),
                             static_cast<int>(length), buffer, bytes, nullptr,
                             nullptr);
}

std::string EncodeUtf8(const char16_t* text, size_t length) {
  if (length == 0) return std::string();
  const int needed = WideCharToMultiByte(CP_UTF8, 0, NativeText(text),
                                         static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<size_t>(needed), '\0');
  EncodeUtf8(text, length, out.data(), needed);
  return out;
}

}  // namespace

bool WideToUtf8(const char16_t* text, size_t bufferBytes, std::string& out) {
  std::string converted =
      EncodeUtf8(text, std::char_traits<char16_t>::length(text));
  if (converted.size() + 1 > bufferBytes) return false;
  out = std::move(converted);
  return true;
}

bool WideToUtf8Buffer(const char16_t* text, size_t maxUnits, char* buffer,
                      size_t bufferBytes) {
  size_t length = 0;
  while (length < maxUnits && text[length] != 0) ++length;
  // Converted straight into the caller's buffer, which the caller wipes.
  const int room = static_cast<int>(bufferBytes - 1);
  const int written =
      length == 0 || room == 0 ? 0 : EncodeUtf8(text, length, buffer, room);
  const bool fits = length == 0 || written > 0;
  buffer[fits ? written : 0] = '\0';
  return fits;
}

std::string WideToUtf8(const std::u16string& text) {
  return EncodeUtf8(text.data(), text.size());
}

std::u16string Utf8ToWide(const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int needed =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::u16string();
  std::u16string out(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length,
                      reinterpret_cast<wchar_t*>(out.data()), needed);
  return out;
}

// What _wstat64 answers (size, creation and modification time), asked of
// the attributes call, which takes the extended form of a long path.
bool QueryFileStatus(const std::u16string& path, FileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard,
                            &data)) {
    return false;
  }
  status.size =
      static_cast<int64_t>(Combined(data.nFileSizeHigh, data.nFileSizeLow));
  status.modificationTime =
      UnixFileTime(data.ftLastWriteTime) / kFileTimeUnitsPerSecond;
  status.creationTime = UnixFileTime(data.ftCreationTime) / kFileTimeUnitsPerSecond;
  return true;
}

// No data access and every share mode: the query neither disturbs nor is
// refused by whoever has the file open; backup semantics also open a
// directory.
std::optional<FileIdentity> QueryFileIdentity(const std::u16string& path) {
  const HandlePtr file = OwnedHandle(CreateFileW(
      FileCallPath(path).c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.get(), &info)) {
    return std::nullopt;
  }
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = Combined(info.nFileIndexHigh, info.nFileIndexLow);
  identity.size =
      static_cast<int64_t>(Combined(info.nFileSizeHigh, info.nFileSizeLow));
  identity.modificationNanoseconds = UnixFileTime(info.ftLastWriteTime) * 100;
  return identity;
}

NewFile CreateNewFile(const std::u16string& path) {
  const std::wstring name = FileCallPath(path);
  const HandlePtr file = OwnedHandle(
      CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) return NewFile::kCreated;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    return NewFile::kTaken;
  }
  // A directory of that name may answer with access denied.
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES
             ? NewFile::kTaken
             : NewFile::kFailed;
}

int RemoveFile(const std::u16string& path) {
  return DeleteFileW(FileCallPath(path).c_str())
             ? 0
             : static_cast<int>(GetLastError());
}

int MoveFileNoReplace(const std::u16string& from, const std::u16string& to) {
  return MoveFileW(FileCallPath(from).c_str(), FileCallPath(to).c_str())
             ? 0
             : static_cast<int>(GetLastError());
}

FilePtr OpenFileForReading(const std::u16string& path) {
  FilePtr file(_wfopen(FileCallPath(path).c_str(), L"rb"));
  if (!file) return nullptr;
  // A device such as NUL opens too, without contents of its own.
  struct _stat64 info {};
  if (_fstat64(_fileno(file.get()), &info) != 0 ||
      (info.st_mode & _S_IFMT) != _S_IFREG) {
    errno = ENXIO;
    return nullptr;
  }
  return file;
}

bool QueryOpenFileSize(std::FILE* file, uint64_t& size) {
  struct _stat64 info {};
  if (_fstat64(_fileno(file), &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

void DebugOutput(const std::string& text) {
  const std::u16string wide = Utf8ToWide(text);
  const int length = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(kDebuggerCodePage, 0, NativePath(wide),
                                         length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  WideCharToMultiByte(kDebuggerCodePage, 0, NativePath(wide), length,
                      narrow.data(), needed, nullptr, nullptr);
  OutputDebugStringA(narrow.c_str());
}

void DebugOutput(const std::u16string& text) {
  OutputDebugStringW(NativePath(text));
}

int64_t CurrentTimeMillis() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return UnixFileTime(now) / 10000;
}

bool ToLocalTime(int64_t secondsSince1970, std::tm& out) {
  const __time64_t time = secondsSince1970;
  return _localtime64_s(&out, &time) == 0;
}

}  // namespace tessor

namespace __gnu_cxx {
// libstdc++'s release of the buffers it keeps for the whole process (the
// emergency pool for exceptions thrown when memory runs out); no header
// declares it.
void __freeres() noexcept;
}  // namespace __gnu_cxx

// The runtime is linked in, so every load of the DLL allocates its own
// process-wide buffers: a host that frees the library gets them back, or
// each load and unload would leave a copy behind. At process exit (reserved
// set) the system takes everything back, so nothing is done then; nor when
// the library is loaded or threads start or end.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    __gnu_cxx::__freeres();
  }
  return TRUE;
}

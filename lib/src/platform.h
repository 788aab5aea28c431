// The only place that knows the operating system: text conversion, file
// calls, debugger output and the clock, in the forms the Windows build uses.
#ifndef TESSOR_PLATFORM_H
#define TESSOR_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace tessor {

// UTF-16 to UTF-8 into a buffer of bufferBytes, terminator included. Fails
// only when the result does not fit; unpaired surrogates become U+FFFD.
bool WideToUtf8(const char16_t* text, size_t bufferBytes, std::string& out);
std::string WideToUtf8(const std::u16string& text);
// The same into the caller's buffer (bufferBytes > 0), reading at most
// maxUnits units; it touches no other memory, so the caller can wipe every
// copy of a secret. On failure the buffer holds the empty text.
bool WideToUtf8Buffer(const char16_t* text, size_t maxUnits, char* buffer,
                      size_t bufferBytes);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToWide(const std::string& text);

struct FileStatus {
  int64_t size = 0;
  int64_t creationTime = 0;      // seconds since 1970
  int64_t modificationTime = 0;  // seconds since 1970
};
bool QueryFileStatus(const std::u16string& path, FileStatus& status);
// What tells the file a path names from one renamed onto that path or changed
// in place since: the file itself (volume and index), its size and its last
// write.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t size = 0;
  int64_t modificationNanoseconds = 0;  // since 1970
};
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index && a.size == b.size &&
         a.modificationNanoseconds == b.modificationNanoseconds;
}
inline bool operator!=(const FileIdentity& a, const FileIdentity& b) {
  return !(a == b);
}
// Of the file the path names now (a link is followed); none when there is
// none or it cannot be asked.
std::optional<FileIdentity> QueryFileIdentity(const std::u16string& path);

enum class NewFile { kCreated, kTaken, kFailed };
// Creates an empty file at path and never opens one that is there: kTaken
// when anything holds the name (a file, a directory, a link), kFailed when
// the name cannot be created for another reason (no such directory).
NewFile CreateNewFile(const std::u16string& path);
// Files only, never a directory. 0 on success, else the platform's error code.
int RemoveFile(const std::u16string& path);
// Never replaces an existing destination, even when one appears meanwhile.
// 0 on success, else the platform's error code.
int MoveFileNoReplace(const std::u16string& from, const std::u16string& to);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
// Regular files only, and never waits: a FIFO or a directory fails at once.
// On failure errno says why.
FilePtr OpenFileForReading(const std::u16string& path);
// The size of an open file, asked of the file itself rather than its path.
bool QueryOpenFileSize(std::FILE* file, uint64_t& size);

// Text for a debugger: narrow (UTF-8) and wide. Windows passes the narrow
// text on in code page 936, as a debugger on a Chinese system shows it.
void DebugOutput(const std::string& text);
void DebugOutput(const std::u16string& text);

int64_t CurrentTimeMillis();
bool ToLocalTime(int64_t secondsSince1970, std::tm& out);

// The separator this platform puts between a directory and a name.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

}  // namespace tessor

#endif

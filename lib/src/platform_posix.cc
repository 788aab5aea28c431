/*
 * Implements the platform interface on Linux through POSIX calls, with the UTF-16/UTF-8
 * conversions written by hand. One EncodeUtf8 template joins surrogate pairs and hands each byte
 * to a sink, so the string form and the caller's-buffer form share the same encoder. Every file
 * call first turns its UTF-16 path into UTF-8 through NativePath. Descriptor owns a raw descriptor
 * until OpenFileForReading hands it to a FILE, and it keeps errno across its close so callers
 * still read why a call failed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform.h"

namespace tessor {
namespace {

// Written in place of an unpaired surrogate when encoding, and in place of a malformed, overlong
// or out-of-range sequence when decoding.
constexpr char32_t kReplacement = 0xFFFD;

template <typename Put>
void PutUtf8(char32_t c, Put& put) {
  if (c < 0x80) {
    put(static_cast<char>(c));
  } else if (c < 0x800) {
    put(static_cast<char>(0xC0 | (c >> 6)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    put(static_cast<char>(0xE0 | (c >> 12)));
    put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (c >> 18)));
    put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// From 0x10000 up the value splits into a pair: U+1F600 less 0x10000 is 0xF600, which gives
// 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Hands every UTF-8 byte of text[0, length) to put.
template <typename Put>
void EncodeUtf8(const char16_t* text, size_t length, Put put) {
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one becomes one code point, and both units are consumed;
    // the i + 1 < length test keeps the look-ahead inside the range.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    PutUtf8(c, put);
  }
}

std::string EncodeUtf8(const char16_t* text, size_t length) {
  std::string out;
  // Each unit yields at least one byte, so this reserve is a lower bound.
  out.reserve(length);
  EncodeUtf8(text, length, [&out](char byte) { out += byte; });
  return out;
}

std::string NativePath(const std::u16string& path) { return WideToUtf8(path); }

// Closes the descriptor it still owns, keeping errno for the caller.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // Negative after a failed open or after release, so there is nothing to close.
    if (fd_ < 0) return;
    const int error = errno;
    close(fd_);
    errno = error;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Ownership has passed to a FILE, so the destructor must not close the descriptor.
  void release() { fd_ = -1; }

 private:
  int fd_;
};

// A FIFO, device or directory has no contents of its own to read, and reading
// some of them never ends. errno says why a file is refused.
bool RequireRegularFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  // A FIFO, device or socket is reported as ENXIO.
  errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
  return false;
}

// O_NONBLOCK only kept the open from waiting; clearing it lets later reads block as usual. Returns
// false if either fcntl fails.
bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

bool WideToUtf8(const char16_t* text, size_t bufferBytes, std::string& out) {
  // text must end with a zero unit; conversion stops there.
  size_t length = 0;
  while (text[length] != 0) ++length;
  std::string converted = EncodeUtf8(text, length);
  // The terminator counts: 4 UTF-8 bytes need bufferBytes of at least 5. On failure out is left
  // unchanged.
  if (converted.size() + 1 > bufferBytes) return false;
  out = std::move(converted);
  return true;
}

bool WideToUtf8Buffer(const char16_t* text, size_t maxUnits, char* buffer,
                      size_t bufferBytes) {
  size_t length = 0;
  while (length < maxUnits && text[length] != 0) ++length;
  size_t used = 0;
  bool fits = true;
  // The sink keeps the last byte free for the terminator. Once one byte does not fit, used stops
  // growing, so every later byte is refused too.
  EncodeUtf8(text, length, [&](char byte) {
    if (used + 1 < bufferBytes) {
      buffer[used++] = byte;
    } else {
      fits = false;
    }
  });
  // On overflow the terminator goes at index 0, so the text reads as empty; the bytes already
  // written stay behind it for the caller to wipe.
  buffer[fits ? used : 0] = '\0';
  return fits;
}

std::string WideToUtf8(const std::u16string& text) {
  return EncodeUtf8(text.data(), text.size());
}

std::u16string Utf8ToWide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    // The lead byte fixes how many continuation bytes follow and the least value that length may
    // encode, so an overlong form such as C0 80 (value 0, below 0x80) becomes U+FFFD.
    const unsigned char lead = bytes[i];
    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // Only bytes of the form 10xxxxxx are taken. For a cut-short sequence such as E4 41, the E4
    // yields a single U+FFFD and 0x41 is read again as a new lead.
    int taken = 0;
    while (taken < extra && i + 1 + taken < size &&
           (bytes[i + 1 + taken] & 0xC0) == 0x80) {
      c = (c << 6) | (bytes[i + 1 + taken] & 0x3F);
      ++taken;
    }
    i += 1 + taken;
    const bool valid = taken == extra && c >= minimum && c <= 0x10FFFF &&
                       !(c >= 0xD800 && c <= 0xDFFF);
    AppendUtf16(valid ? c : kReplacement, out);
  }
  return out;
}

bool QueryFileStatus(const std::u16string& path, FileStatus& status) {
  // The mask asks for the birth time; stx_mask tells whether the file system supplied it.
  struct statx info {};
  const std::string native = NativePath(path);
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME,
            &info) != 0) {
    return false;
  }
  status.size = static_cast<int64_t>(info.stx_size);
  status.modificationTime = info.stx_mtime.tv_sec;
  // Linux file systems may not record a birth time; the status-change time
  // is the closest it has.
  status.creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec
                                                      : info.stx_ctime.tv_sec;
  return true;
}

std::optional<FileIdentity> QueryFileIdentity(const std::u16string& path) {
  struct stat info {};
  // stat follows a link to the file it names.
  if (stat(NativePath(path).c_str(), &info) != 0) return std::nullopt;
  FileIdentity identity;
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  identity.size = static_cast<int64_t>(info.st_size);
  // e.g. 1 s and 5 ns give 1000000005.
  identity.modificationNanoseconds =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
      info.st_mtim.tv_nsec;
  return identity;
}

NewFile CreateNewFile(const std::u16string& path) {
  // O_EXCL also refuses a link, dangling or not, instead of following it.
  Descriptor file(open(NativePath(path).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.get() >= 0) return NewFile::kCreated;
  // EEXIST covers any kind of entry holding the name; every other error, such as ENOENT for a
  // missing directory, is kFailed.
  return errno == EEXIST ? NewFile::kTaken : NewFile::kFailed;
}

int RemoveFile(const std::u16string& path) {
  // unlink, not remove: like DeleteFileW, never takes a directory.
  return unlink(NativePath(path).c_str()) == 0 ? 0 : errno;
}

int MoveFileNoReplace(const std::u16string& from, const std::u16string& to) {
  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // EINVAL or ENOSYS means the no-replace rename is unavailable here; any other error, EEXIST
  // included, is returned as it is.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: a hard link fails atomically
  // when the target exists, then the old name goes.
  if (link(source.c_str(), target.c_str()) != 0) return errno;
  // If the old name cannot go, the new link is removed so the file keeps only its old name, and
  // the unlink's error is returned.
  if (unlink(source.c_str()) != 0) {
    const int error = errno;
    unlink(target.c_str());
    return error;
  }
  return 0;
}

FilePtr OpenFileForReading(const std::u16string& path) {
  // Non-blocking, or the open of a FIFO would wait for a writer.
  Descriptor file(open(NativePath(path).c_str(),
                       O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0 || !RequireRegularFile(file.get()) ||
      !ClearNonBlocking(file.get())) {
    return nullptr;
  }
  FilePtr stream(fdopen(file.get(), "rb"));
  // fdopen owns the descriptor only when it succeeds; otherwise Descriptor closes it.
  if (stream) file.release();
  return stream;
}

bool QueryOpenFileSize(std::FILE* file, uint64_t& size) {
  struct stat info {};
  // Asks the descriptor, so a rename or a replacement of the path does not change the answer.
  if (fstat(fileno(file), &info) != 0) return false;
  size = static_cast<uint64_t>(info.st_size);
  return true;
}

void DebugOutput(const std::string& text) {
  // POSIX has no debugger channel, so text goes to stderr and is flushed at once.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void DebugOutput(const std::u16string& text) { DebugOutput(WideToUtf8(text)); }

int64_t CurrentTimeMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch())
      .count();
}

bool ToLocalTime(int64_t secondsSince1970, std::tm& out) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  // localtime_r is the reentrant form and writes only into out.
  return localtime_r(&time, &out) != nullptr;
}

}  // namespace tessor

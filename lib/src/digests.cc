/*
 * Computes digest texts that sum up a file: a whole-file MD5, an MD5 of three fixed windows, an
 * MD5 of the size with the head and tail, or the size with a CRC-32 of head and tail.
 * SmartFileVerify opens the file, reads its size and picks one by size tier. Each stream operation
 * closes its stream before publishing the text into g_fileMD5; every failure returns the empty
 * text after Fail stores its reason.
 */
#include "digests.h"

// Crypto++ keeps MD5 in its Weak1 namespace, which this macro enables; it must precede the
// includes.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <cstdio>
#include <vector>

#include "global_results.h"
#include "one_call_export.h"
#include "tessorlib.h"

// Filled on the first CRC and kept for the life of the process.
uint32_t g_crc32Table[256];
bool g_crc32TableReady = false;

namespace tessor {
namespace {

// The tier bounds, each exclusive: below 10 MiB the whole file, below 100 MiB three windows, below
// 1 GiB the fingerprint, else the CRC text.
constexpr uint64_t kWholeFileLimit = 10485760;      // 10 MiB
constexpr uint64_t kPartialLimit = 104857600;       // 100 MiB
constexpr uint64_t kFingerprintLimit = 1073741824;  // 1 GiB

constexpr size_t kWholeFileChunk = 32768;
constexpr size_t kPartialEdgeWindow = 32768;
constexpr size_t kPartialMiddleWindow = 16384;
constexpr size_t kSampleWindow = 8192;
constexpr long kPartialTailOffset = -static_cast<long>(kPartialEdgeWindow);
constexpr long kSampleTailOffset = -static_cast<long>(kSampleWindow);
// Files up to this size are sampled by their head window alone.
constexpr uint64_t kTailWindowMinimum = 2 * kSampleWindow;

std::u16string Fail(std::u16string text) {
  g_lastErrorMessage = std::move(text);
  return {};
}

// Widens each ASCII byte to one UTF-16 unit; hex digits and the CRC text are ASCII only.
std::u16string Publish(const std::string& ascii) {
  g_fileMD5.assign(ascii.begin(), ascii.end());
  return g_fileMD5;
}

std::u16string PublishMd5(CryptoPP::Weak1::MD5& md5) {
  CryptoPP::byte digest[CryptoPP::Weak1::MD5::DIGESTSIZE];
  md5.Final(digest);
  std::string hex;
  CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), false);
  encoder.Put(digest, sizeof digest);
  encoder.MessageEnd();
  return Publish(hex);
}

// Seek results are ignored: a window that cannot be reached contributes the
// bytes its read delivers, which may be none.
size_t ReadWindow(std::FILE* stream, long offset, int origin,
                  std::vector<CryptoPP::byte>& buffer, size_t length) {
  std::fseek(stream, offset, origin);
  return std::fread(buffer.data(), 1, length, stream);
}

void HashWindow(CryptoPP::Weak1::MD5& md5, std::FILE* stream, long offset,
                int origin, std::vector<CryptoPP::byte>& buffer,
                size_t length) {
  // Only the bytes the read delivered are hashed, so a short read shortens the window instead of
  // adding stale buffer bytes.
  md5.Update(buffer.data(), ReadWindow(stream, offset, origin, buffer, length));
}

void FillCrc32Table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      // The reflected CRC-32 polynomial: each entry is byte i after eight shift-and-XOR steps.
      value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    g_crc32Table[i] = value;
  }
  g_crc32TableReady = true;
}

uint32_t UpdateCrc32(uint32_t crc, const CryptoPP::byte* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    crc = (crc >> 8) ^ g_crc32Table[(crc ^ bytes[i]) & 0xFF];
  }
  return crc;
}

// Sets the last error when the open file cannot tell its size.
bool TakeSize(std::FILE* stream, const std::u16string& operation,
              const std::u16string& path, uint64_t& size) {
  if (QueryOpenFileSize(stream, size)) return true;
  Fail(operation + u": 无法获取文件信息 " + path);
  return false;
}

// A digest of the bytes before a read error would pass for the whole file's,
// so the error fails the digest and names the file.
std::u16string WholeFileMD5(FilePtr stream, const std::u16string& operation,
                            const std::u16string& path) {
  std::u16string digest = FileMD5(std::move(stream));
  if (digest.empty()) Fail(operation + u": 读取文件失败 " + path);
  return digest;
}

}  // namespace

std::u16string FileMD5(const std::u16string& path) {
  const std::u16string operation = u"FileMD5";
  FilePtr stream = OpenFileForReading(path);
  if (!stream) {
    const std::u16string text = operation + u": 无法打开文件 " + path + u"\n";
    DebugOutput(text);
    return Fail(text);
  }
  uint64_t size = 0;
  // The whole-file digest does not use the size; the call only fails early when the size cannot be
  // read.
  if (!TakeSize(stream.get(), operation, path, size)) return {};
  return WholeFileMD5(std::move(stream), operation, path);
}

std::u16string SmartFileVerify(const std::u16string& path) {
  const std::u16string operation = u"SmartFileVerify";
  FilePtr stream = OpenFileForReading(path);
  if (!stream) return Fail(operation + u": 无法打开文件 " + path);
  uint64_t size = 0;
  if (!TakeSize(stream.get(), operation, path, size)) return {};
  // A 50 MiB file (52428800 bytes) is past 10485760 but under 104857600, so it takes the
  // three-window MD5.
  if (size < kWholeFileLimit) {
    return WholeFileMD5(std::move(stream), operation, path);
  }
  if (size < kPartialLimit) return PartialFileMD5(std::move(stream), size);
  if (size < kFingerprintLimit) {
    return FastFileFingerprint(std::move(stream), size);
  }
  // From 1 GiB the text is size and CRC, not an MD5, and has another shape.
  return HybridFastVerify(std::move(stream), size);
}

std::u16string FileMD5(FilePtr stream) {
  if (!stream) return Fail(u"FileMD5: 无效的文件指针");
  CryptoPP::Weak1::MD5 md5;
  std::vector<CryptoPP::byte> buffer(kWholeFileChunk);
  // The last read, which sets end-of-file, may return fewer bytes or none; only those are hashed.
  while (!std::feof(stream.get())) {
    const size_t read =
        std::fread(buffer.data(), 1, buffer.size(), stream.get());
    if (std::ferror(stream.get())) return Fail(u"FileMD5: 读取文件失败");
    md5.Update(buffer.data(), read);
  }
  stream.reset();
  return PublishMd5(md5);
}

std::u16string PartialFileMD5(FilePtr stream, uint64_t size) {
  if (!stream) return Fail(u"PartialFileMD5: 无效的文件指针");
  CryptoPP::Weak1::MD5 md5;
  std::vector<CryptoPP::byte> buffer(kPartialEdgeWindow);
  // Centres the 16 KiB window: for 52428800 bytes, 26214400 - 8192 = 26206208.
  const long middle =
      static_cast<long>(size / 2) - static_cast<long>(kPartialMiddleWindow / 2);
  HashWindow(md5, stream.get(), 0, SEEK_SET, buffer, kPartialEdgeWindow);
  HashWindow(md5, stream.get(), middle, SEEK_SET, buffer, kPartialMiddleWindow);
  HashWindow(md5, stream.get(), kPartialTailOffset, SEEK_END, buffer,
             kPartialEdgeWindow);
  stream.reset();
  return PublishMd5(md5);
}

std::u16string FastFileFingerprint(FilePtr stream, uint64_t size) {
  if (!stream) return Fail(u"FastFileFingerprint: 无效的文件指针");
  CryptoPP::Weak1::MD5 md5;
  CryptoPP::byte sizeBytes[8];
  // The size goes in first as eight little-endian bytes, so equal heads and tails of different
  // sizes still differ; 0x12345678 gives 78 56 34 12 00 00 00 00.
  for (int i = 0; i < 8; ++i) sizeBytes[i] = (size >> (8 * i)) & 0xFF;
  md5.Update(sizeBytes, sizeof sizeBytes);
  std::vector<CryptoPP::byte> buffer(kSampleWindow);
  HashWindow(md5, stream.get(), 0, SEEK_SET, buffer, kSampleWindow);
  // Up to 16384 bytes only the head is read; past that the tail window starts after byte 8192 and
  // never overlaps it.
  if (size > kTailWindowMinimum) {
    HashWindow(md5, stream.get(), kSampleTailOffset, SEEK_END, buffer,
               kSampleWindow);
  }
  stream.reset();
  return PublishMd5(md5);
}

std::u16string HybridFastVerify(FilePtr stream, uint64_t size) {
  if (!stream) return Fail(u"HybridFastVerify: 无效的文件指针");
  if (!g_crc32TableReady) FillCrc32Table();
  std::vector<CryptoPP::byte> buffer(kSampleWindow);
  // Starts at all ones and is inverted in the text, as standard CRC-32 does.
  uint32_t crc = 0xFFFFFFFFu;
  crc =
      UpdateCrc32(crc, buffer.data(),
                  ReadWindow(stream.get(), 0, SEEK_SET, buffer, kSampleWindow));
  if (size > kTailWindowMinimum) {
    crc = UpdateCrc32(crc, buffer.data(),
                      ReadWindow(stream.get(), kSampleTailOffset, SEEK_END,
                                 buffer, kSampleWindow));
  }
  stream.reset();
  char text[64];
  // Sixteen hex digits of size, an underscore, eight of the CRC: a 2 GiB file begins
  // 0000000080000000_.
  std::snprintf(text, sizeof text, "%016llx_%08x",
                static_cast<unsigned long long>(size), ~crc);
  return Publish(text);
}

}  // namespace tessor

extern "C" {

const TessorChar* FileMD5(const TessorChar* path) {
  static const TessorChar kEmpty[] = {0};
  if (path == nullptr) {
    // A null path yields the empty text, never a null pointer.
    tessor::RejectNullArgument();
    return kEmpty;
  }
  // The result is read from g_fileMD5, which the successful digest just filled.
  if (tessor::FileMD5(tessor::FromHost(path)).empty()) return kEmpty;
  return tessor::ToHost(g_fileMD5.c_str());
}
}

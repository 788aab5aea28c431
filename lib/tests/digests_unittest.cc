/*
 * Tests the library's digest functions against independent computations: a bitwise CRC-32, an
 * independent MD5 and the md5sum program. Sparse files, made with resize_file plus a few random
 * regions, reach the gigabyte sizes where SmartFileVerify moves from the whole-file MD5 to its
 * partial, fingerprint and CRC forms. Flipping single bytes shows exactly which offsets each form
 * covers. Other cases check that a failure returns an empty digest, sets g_lastErrorMessage, keeps
 * g_fileMD5 and leaves the descriptor count as it was, and that a success leaves the last error
 * text in place.
 */
#include "digests.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "global_results.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor {
namespace {

using testing::HostString;
using testing::IndependentMd5;
using testing::Md5Hex;
using testing::Utf16;
using testing::Utf8;
using testing::WriteFile;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

// Bit by bit, unlike the table the library uses.
uint32_t BitwiseCrc32(const std::string& bytes) {
  // Starts from all ones and complements at the end, which gives the check value asserted in
  // CrcOfTheCheckString.
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      // The expression 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so
      // the polynomial is XORed in only after a one bit is shifted out, with no branch.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
  }
  return ~crc;
}

std::string RandomBytes(size_t length, unsigned seed) {
  // The same seed and length always give the same bytes, so a failing case can be reproduced.
  std::mt19937 generator(seed);
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Up to `length` bytes from `offset`, fewer at the end of the file.
std::string ReadAt(const std::string& path, uint64_t offset, size_t length) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  // An offset at or past the end leaves gcount at zero, so the result is empty instead of an
  // error.
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  // Shrinks the buffer to what was actually read, which is how a read near the end returns fewer
  // bytes.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

void WriteAt(const std::string& path, uint64_t offset,
             const std::string& bytes) {
  // Opening with in and out together keeps the existing contents, so only the given bytes change.
  std::fstream out(std::filesystem::u8path(path),
                   std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed flush stops the test, so a later comparison never runs on content that was never
  // written.
  ASSERT_TRUE(out.flush());
}

// A sparse file of `size` zero bytes.
void MakeZeros(const std::string& path, uint64_t size) {
  WriteFile(path, "");
  std::error_code error;
  // Growing an empty file leaves a hole on file systems that support it, so the multi-gigabyte
  // cases use little disk.
  std::filesystem::resize_file(std::filesystem::u8path(path), size, error);
  ASSERT_FALSE(error) << error.message();
}

// A sparse file of `size` bytes with random data around its start, middle
// and end, so that every sampled window has content of its own.
void MakeSparseFile(const std::string& path, uint64_t size) {
  MakeZeros(path, size);
  // Each 64 KiB block covers its sampled window. For 20 MiB the middle block runs from 10 MiB less
  // 32 KiB to 10 MiB plus 32 KiB, which contains the partial form's middle 16 KiB.
  const uint64_t region = 65536;
  WriteAt(path, 0, RandomBytes(region, 1));
  WriteAt(path, size / 2 - region / 2, RandomBytes(region, 2));
  WriteAt(path, size - region, RandomBytes(region, 3));
}

std::string WholeFileDigest(const std::string& path) {
  IndependentMd5 md5;
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::string chunk(1 << 20, '\0');
  // The loop also runs after a short final read, so the last gcount bytes are hashed, while an
  // empty file hashes nothing.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
         in.gcount() > 0) {
    md5.Update(chunk.substr(0, static_cast<size_t>(in.gcount())));
  }
  return md5.Hex();
}

std::string PartialDigest(const std::string& path, uint64_t size) {
  // Rebuilds the partial form as one MD5 over a 32 KiB head, 16 KiB centred on size / 2 and a 32
  // KiB tail, in that order.
  return Md5Hex(ReadAt(path, 0, 32768) + ReadAt(path, size / 2 - 8192, 16384) +
                ReadAt(path, size - 32768, 32768));
}

// The head and tail windows the fingerprint and the CRC form sample.
std::string SampledWindows(const std::string& path, uint64_t size) {
  std::string bytes = ReadAt(path, 0, 8192);
  // At 16384 bytes or fewer only the head is sampled. For size 16385 the tail adds bytes 8193 to
  // 16384.
  if (size > 16384) bytes += ReadAt(path, size - 8192, 8192);
  return bytes;
}

std::string FingerprintDigest(const std::string& path, uint64_t size) {
  std::string sizeBytes;
  // Eight size bytes, least significant first, come before the windows. For example, 16384 gives
  // 00 40 00 00 00 00 00 00.
  for (int i = 0; i < 8; ++i) sizeBytes += static_cast<char>(size >> (8 * i));
  return Md5Hex(sizeBytes + SampledWindows(path, size));
}

std::string CrcDigest(const std::string& path, uint64_t size) {
  char text[32];
  // The size in 16 hex digits, an underscore, then the CRC in 8. For example, the nine-byte check
  // string gives 0000000000000009_cbf43926.
  std::snprintf(text, sizeof text, "%016llx_%08x",
                static_cast<unsigned long long>(size),
                BitwiseCrc32(SampledWindows(path, size)));
  return text;
}

long OpenDescriptorCount() {
  // Counts this process's open descriptors through procfs, so a failed digest that keeps a file
  // open shows up as a higher count.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

FilePtr Open(const std::string& path) {
  return OpenFileForReading(Utf16(path));
}

class DigestsTest : public testing::ScratchDir {};

TEST_F(DigestsTest, WholeFileDigestsEqualTheFilesMd5) {
  const struct {
    const char* name;
    size_t size;
  } cases[] = {
      {"empty.bin", 0},
      {"one.bin", 1},
      {"chunk-less-1.bin", 32767},
      {"one-chunk.bin", 32768},
      {"three-chunks.bin", 3 * 32768},
      {"视频 片段.mp4", 100000},
  };
  // Success leaves the last error as it was.
  g_lastErrorMessage = u"earlier failure";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    // Seeding by size keeps each case's content the same from run to run.
    const std::string content = RandomBytes(c.size, c.size);
    WriteFile(path, content);
    const std::string expected = Md5Hex(content);

    // Every entry point must agree: the path form, the stored global, SmartFileVerify below its
    // first size tier, the exported form and its getter.
    EXPECT_EQ(Utf8(FileMD5(Utf16(path))), expected);
    EXPECT_EQ(Utf8(g_fileMD5), expected);
    EXPECT_EQ(Utf8(SmartFileVerify(Utf16(path))), expected);
    EXPECT_EQ(Utf8(::FileMD5(testing::HostText(path).c_str())), expected);
    EXPECT_EQ(Utf8(GetFileMD5()), expected);
    EXPECT_EQ(g_lastErrorMessage, u"earlier failure");
  }
  // Checks the helper itself against a fixed digest of empty input, so the expectations above rest
  // on a correct MD5.
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(DigestsTest, WholeFileDigestAgreesWithMd5sum) {
#ifdef _WIN32
  GTEST_SKIP() << "no md5sum program under Windows";
#endif
  const std::string path = Path("sample.bin");
  WriteFile(path, RandomBytes(70000, 7));
  // The path is quoted for the shell. md5sum prints 32 hex digits first, then a separator and the
  // file name.
  FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  // Only the first 32 characters are compared, which leaves out the separator and the name.
  EXPECT_EQ(Utf8(FileMD5(Utf16(path))), std::string(line, 32));
}

TEST_F(DigestsTest, SizeTiersAndTheirBoundaries) {
  enum class Tier { kWhole, kPartial, kFingerprint, kCrc };
  const struct {
    uint64_t size;
    Tier tier;
  } cases[] = {
      {10 * kMiB - 1, Tier::kWhole},
      {10 * kMiB, Tier::kPartial},
      {20 * kMiB, Tier::kPartial},
      {100 * kMiB - 1, Tier::kPartial},
      {100 * kMiB, Tier::kFingerprint},
      {kGiB - 1, Tier::kFingerprint},
      {kGiB, Tier::kCrc},
      {4 * kGiB - 1, Tier::kCrc},
      {4 * kGiB, Tier::kCrc},
      {4 * kGiB + 10 * kMiB - 1, Tier::kCrc},
  };
  const std::string path = Path("sparse.bin");
  // Each tier boundary is tried on both sides, and sizes beyond 4 GiB show that the CRC form still
  // applies past 32-bit sizes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Each case reuses the path, and MakeZeros first empties the previous file through WriteFile.
    MakeSparseFile(path, c.size);
    std::string expected;
    switch (c.tier) {
      case Tier::kWhole:
        expected = WholeFileDigest(path);
        break;
      case Tier::kPartial:
        expected = PartialDigest(path, c.size);
        break;
      case Tier::kFingerprint:
        expected = FingerprintDigest(path, c.size);
        break;
      case Tier::kCrc:
        expected = CrcDigest(path, c.size);
        break;
    }
    EXPECT_EQ(Utf8(SmartFileVerify(Utf16(path))), expected);
    EXPECT_EQ(Utf8(g_fileMD5), expected);
  }
}

TEST_F(DigestsTest, CrcFormShowsTheWholeSize) {
  const std::string path = Path("sparse.bin");
  // 4 GiB plus 0x1234 is 0x100001234, so the prefix shows that the bits above 32 are kept.
  MakeSparseFile(path, 4 * kGiB + 0x1234);
  EXPECT_EQ(Utf8(SmartFileVerify(Utf16(path))).substr(0, 17),
            "0000000100001234_");
}

TEST_F(DigestsTest, CrcOfTheCheckString) {
  const std::string path = Path("check.txt");
  WriteFile(path, "123456789");
  // With size 9 only the head window is sampled, and it holds the whole file, so the CRC is that
  // of the check string itself.
  EXPECT_EQ(HybridFastVerify(Open(path), 9), u"0000000000000009_cbf43926");
  EXPECT_EQ(BitwiseCrc32("123456789"), 0xcbf43926u);
}

TEST_F(DigestsTest, PathFormReadsLargeFilesInFull) {
  const std::string path = Path("zeros.bin");
  // 1 GiB of zeros is the size where SmartFileVerify switches to its CRC form, so this shows that
  // FileMD5 on a path still hashes every byte.
  MakeZeros(path, kGiB);
  // `head -c 1073741824 /dev/zero | md5sum`
  EXPECT_EQ(Utf8(FileMD5(Utf16(path))), "cd573cfaace07e7949bc0c46028904ff");
}

// The windows of a 20 MiB file: 0 to 32 KiB, 10 MiB less 8 KiB to 10 MiB
// plus 8 KiB, and the last 32 KiB.
TEST_F(DigestsTest, PartialDigestCoversExactlyItsWindows) {
  const uint64_t size = 20 * kMiB;
  const struct {
    uint64_t offset;
    bool covered;
  } cases[] = {
      {0, true},
      {32767, true},
      {32768, false},
      {10 * kMiB - 8193, false},
      {10 * kMiB - 8192, true},
      {10 * kMiB + 8191, true},
      {10 * kMiB + 8192, false},
      {size - 32769, false},
      {size - 32768, true},
      {size - 1, true},
  };
  const std::string path = Path("sparse.bin");
  MakeSparseFile(path, size);
  // Reference digest of the untouched file. Each case flips one byte, compares, then restores it,
  // so the cases stay independent.
  const std::u16string original = SmartFileVerify(Utf16(path));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string byte = ReadAt(path, c.offset, 1);
    // Complementing the byte guarantees that it really changes, whatever it held.
    WriteAt(path, c.offset, std::string(1, static_cast<char>(~byte[0])));
    EXPECT_EQ(SmartFileVerify(Utf16(path)) != original, c.covered);
    WriteAt(path, c.offset, byte);
  }
}

// Both samplers read the head window, and the tail window only when the size
// is above 16 KiB; what lies between never counts.
TEST_F(DigestsTest, SampledDigestsCoverOnlyHeadAndTail) {
  // 40000 bytes is more than two 8 KiB windows, which leaves bytes 8192 to 31807 outside both.
  const uint64_t fileSize = 40000;
  const struct {
    const char* name;
    std::function<std::u16string(FilePtr, uint64_t)> digest;
  } operations[] = {
      {"FastFileFingerprint", FastFileFingerprint},
      {"HybridFastVerify", HybridFastVerify},
  };
  const struct {
    uint64_t size;
    uint64_t offset;
    bool covered;
  } cases[] = {
      {fileSize, 0, true},
      {fileSize, 8191, true},
      {fileSize, 8192, false},
      {fileSize, fileSize - 8193, false},
      {fileSize, fileSize - 8192, true},
      {fileSize, fileSize - 1, true},
      {16384, fileSize - 1, false},
      {16385, fileSize - 1, true},
  };
  const std::string path = Path("sample.bin");
  WriteFile(path, RandomBytes(fileSize, 5));
  for (const auto& operation : operations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(operation.name) + " size " +
                   std::to_string(c.size) + " offset " +
                   std::to_string(c.offset));
      // The size argument decides whether a tail window is read. At 16384 a change to the last
      // byte goes unseen, and at 16385 it counts.
      const std::u16string original = operation.digest(Open(path), c.size);
      const std::string byte = ReadAt(path, c.offset, 1);
      WriteAt(path, c.offset, std::string(1, static_cast<char>(~byte[0])));
      EXPECT_EQ(operation.digest(Open(path), c.size) != original, c.covered);
      WriteAt(path, c.offset, byte);
    }
  }
  // At 16384 only the head is sampled, so the helpers can rebuild the library's result exactly.
  EXPECT_EQ(Utf8(FastFileFingerprint(Open(path), 16384)),
            FingerprintDigest(path, 16384));
  EXPECT_EQ(Utf8(HybridFastVerify(Open(path), 16384)), CrcDigest(path, 16384));
}

// FIFOs and /proc/self/mem exist on Linux only.
#ifndef _WIN32
TEST_F(DigestsTest, PathFailuresKeepTheLastDigest) {
  const std::string missing = Path("missing.mp4");
  const std::string directory = Dir();
  // Opening a FIFO would wait for a writer.
  const std::string fifo = Path("fifo.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A regular file whose every read fails.
  const std::string unreadable = "/proc/self/mem";
  using PathDigest = std::function<std::u16string(const std::u16string&)>;
  // The cast selects the path overload of FileMD5 from its overload set.
  const PathDigest pathForm =
      static_cast<std::u16string (*)(const std::u16string&)>(FileMD5);
  const PathDigest exported = [](const std::u16string& path) {
    return std::u16string(::FileMD5(path.c_str()));
  };
  // Open failures of both FileMD5 forms also print their text to stderr with a trailing newline,
  // while read failures and SmartFileVerify print nothing.
  const auto openFailure = [](const std::string& path) {
    return "FileMD5: 无法打开文件 " + path + "\n";
  };
  const struct {
    PathDigest digest;
    std::string path;
    std::u16string error;
    std::string debugOutput;
  } cases[] = {
      {pathForm, missing, Utf16(openFailure(missing)), openFailure(missing)},
      {exported, directory, Utf16(openFailure(directory)),
       openFailure(directory)},
      {exported, fifo, Utf16(openFailure(fifo)), openFailure(fifo)},
      {SmartFileVerify, missing,
       u"SmartFileVerify: 无法打开文件 " + Utf16(missing), ""},
      {SmartFileVerify, directory,
       u"SmartFileVerify: 无法打开文件 " + Utf16(directory), ""},
      {SmartFileVerify, fifo, u"SmartFileVerify: 无法打开文件 " + Utf16(fifo),
       ""},
      {pathForm, unreadable, u"FileMD5: 读取文件失败 " + Utf16(unreadable), ""},
      {SmartFileVerify, unreadable,
       u"SmartFileVerify: 读取文件失败 " + Utf16(unreadable), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.error));
    g_fileMD5 = u"earlier digest";
    g_lastErrorMessage.clear();
    // Taken before the call, so a descriptor left open on any failure path shows up as a higher
    // count afterwards.
    const long descriptors = OpenDescriptorCount();
    ::testing::internal::CaptureStderr();
    std::u16string digest = u"none";
    // Timed, so that a call stuck on the FIFO is reported instead of stalling the suite.
    EXPECT_TRUE(testing::ReturnsPromptly(
        fifo, [&] { digest = c.digest(Utf16(c.path)); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.debugOutput);
    // Each failure returns an empty string, never a partial digest.
    EXPECT_EQ(digest, u"");
    EXPECT_EQ(g_lastErrorMessage, c.error);
    // g_fileMD5 still holds the value from before the failed call.
    EXPECT_EQ(g_fileMD5, u"earlier digest");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
}

#endif

// A default FilePtr stands for no stream, and each sampled form gets a size inside its own tier:
// 20 MiB, 200 MiB and 2 GiB.
TEST_F(DigestsTest, NullStreamsFail) {
  const struct {
    std::function<std::u16string()> digest;
    std::u16string error;
  } cases[] = {
      {[] { return FileMD5(FilePtr()); }, u"FileMD5: 无效的文件指针"},
      {[] { return PartialFileMD5(FilePtr(), 20 * kMiB); },
       u"PartialFileMD5: 无效的文件指针"},
      {[] { return FastFileFingerprint(FilePtr(), 200 * kMiB); },
       u"FastFileFingerprint: 无效的文件指针"},
      {[] { return HybridFastVerify(FilePtr(), 2 * kGiB); },
       u"HybridFastVerify: 无效的文件指针"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.error));
    g_fileMD5 = u"earlier digest";
    EXPECT_EQ(c.digest(), u"");
    EXPECT_EQ(g_lastErrorMessage, c.error);
    EXPECT_EQ(g_fileMD5, u"earlier digest");
  }
}

TEST_F(DigestsTest, ExportedFileMd5Failures) {
  const std::string good = Path("good.bin");
  WriteFile(good, "content");
  const HostString goodPath = testing::HostText(good);
  const std::string digest = Md5Hex("content");
  ASSERT_EQ(Utf8(::FileMD5(goodPath.c_str())), digest);

  // A null path gives an empty string, not a null pointer, and GetFileMD5 still returns the
  // earlier digest.
  const TessorChar* result = ::FileMD5(nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Utf16(result), u"");
  EXPECT_EQ(Utf16(GetLastErrorMessage()), u"参数不能为空");
  EXPECT_EQ(Utf8(GetFileMD5()), digest);

  const HostString missing = testing::HostText(Path("missing.bin"));
  result = ::FileMD5(missing.c_str());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Utf16(result), u"");
  // Unlike the null-argument text, the open failure text ends in a newline.
  EXPECT_EQ(Utf16(GetLastErrorMessage()),
            u"FileMD5: 无法打开文件 " + Utf16(missing.c_str()) + u"\n");
  EXPECT_EQ(Utf8(GetFileMD5()), digest);

  // Success does not clear an earlier failure's text.
  EXPECT_EQ(Utf8(::FileMD5(goodPath.c_str())), digest);
  EXPECT_EQ(Utf16(GetLastErrorMessage()),
            u"FileMD5: 无法打开文件 " + Utf16(missing.c_str()) + u"\n");
}

}  // namespace
}  // namespace tessor

// A run on a path of 400 units, far beyond Windows's MAX_PATH of 260: open,
// encrypt, move, digest and delete the source.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr size_t kInputPathUnits = 400;
// A third Chinese: the request's paths take at most 779 bytes of UTF-8,
// and a Chinese character takes three.
const std::string kFolderName = "长路径的文件夹abcdefghijklmn";

// The test's own file calls, independent of the library's. Windows takes
// a path this long only in the extended form; std::filesystem of mingw's
// runtime does not make it.
#ifdef _WIN32
std::wstring Extended(const std::string& path) {
  const HostString wide = HostText(path);
  return L"\\\\?\\" + std::wstring(wide.begin(), wide.end());
}
bool MakeDirectory(const std::string& path) {
  return CreateDirectoryW(Extended(path).c_str(), nullptr) != 0;
}
bool CopyInto(const std::string& from, const std::string& to) {
  return CopyFileW(Extended(from).c_str(), Extended(to).c_str(), TRUE) != 0;
}
bool Present(const std::string& path) {
  return GetFileAttributesW(Extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
std::string Contents(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = _wfopen(Extended(path).c_str(), L"rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, n);
    }
    std::fclose(file);
  }
  return bytes;
}
// ScratchDir's clean-up goes through std::filesystem too.
void RemoveTree(const std::string& file, std::vector<std::string> folders) {
  DeleteFileW(Extended(file).c_str());
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    RemoveDirectoryW(Extended(*folder).c_str());
  }
}
#else
bool MakeDirectory(const std::string& path) {
  return std::filesystem::create_directory(path);
}
bool CopyInto(const std::string& from, const std::string& to) {
  return std::filesystem::copy_file(from, to);
}
bool Present(const std::string& path) { return Exists(path); }
std::string Contents(const std::string& path) { return ReadFile(path); }
void RemoveTree(const std::string&, const std::vector<std::string>&) {}
#endif

class LongPath : public ScratchDir {};

TEST_F(LongPath, ChinesePathOfFourHundredUnitsEncryptsEndToEnd) {
  const std::string sample = Path("sample.mp4");
  ASSERT_TRUE(MakeSample(sample));
  const std::string name = "样本.mp4";

  // Folders, the last one cut to fit, until the input's path has its 400
  // units.
  std::string folder = Dir();
  std::vector<std::string> folders;
  const size_t fixed = Utf16(name).size() + 1;
  for (size_t units = Utf16(folder).size(); units + fixed < kInputPathUnits;) {
    const std::u16string part = Utf16(kFolderName + kFolderName);
    const size_t room = kInputPathUnits - fixed - units - 1;
    folder += kPathSeparator + Utf8(part.substr(0, std::min(part.size(), room)));
    folders.push_back(folder);
    ASSERT_TRUE(MakeDirectory(folder)) << "cannot make " << folder;
    units = Utf16(folder).size();
  }
  const std::string input = folder + kPathSeparator + name;
  ASSERT_EQ(Utf16(input).size(), kInputPathUnits);
  ASSERT_TRUE(CopyInto(sample, input));

  tagVideoFileInfo info;
  ASSERT_EQ(GetVideoFileInfo(HostText(input).c_str(), &info), Success)
      << Utf8(GetLastErrorMessage());
  EXPECT_EQ(info.fileSize, static_cast<int64_t>(ReadFile(sample).size()));

  const tagEncryptParams params =
      EncryptRequest(input, folder, "长路径", /*deleteSourceFile=*/true);
  ASSERT_EQ(EncryptVideo(&params), Success) << Utf8(GetLastErrorMessage());
  const std::string output = folder + kPathSeparator + FinalName("样本", ".mp4");
  EXPECT_EQ(Utf8(GetFinalOuptPath()), output);
  EXPECT_TRUE(Present(output));
  EXPECT_FALSE(Present(input)) << "the source was kept";
  EXPECT_EQ(Utf8(GetFileMD5()), Md5Hex(Contents(output)));
  EXPECT_TRUE(PayloadsRoundTrip(sample, output, "长路径"));
  RemoveTree(output, folders);
}

}  // namespace
}  // namespace tessor::testing

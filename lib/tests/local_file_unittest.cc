// Every open of a host-given path through FFmpeg refuses what is not a
// regular file at once: FFmpeg's own open of a FIFO waits for a writer. An
// output is opened without truncation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

#include "encrypt_run_support.h"
#include "local_file.h"
#include "test_support.h"
#include "tessorlib.h"

namespace tessor::testing {
namespace {

class LocalInput : public ScratchDir {};

TEST_F(LocalInput, OnlyRegularFilesOpen) {
  const std::string directory = Path("folder.mp4");
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  const struct {
    std::string path;
    std::string error;
  } inputs[] = {
#ifdef _WIN32
      // No FIFOs here; a device opens as a file without contents of its own.
      {"NUL", "打开输入文件失败: No such device or address"},
      {directory, "打开输入文件失败: Permission denied"},
#else
      {Path("fifo.mp4"), "打开输入文件失败: No such device or address"},
      {directory, "打开输入文件失败: Is a directory"},
#endif
  };
#ifndef _WIN32
  const std::string& fifo = inputs[0].path;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif

  const std::string output = Dir();
  const struct {
    const char* name;
    std::function<int(const std::string&)> call;
  } exports[] = {
      {"GetVideoFileInfo",
       [](const std::string& path) {
         tagVideoFileInfo info;
         return GetVideoFileInfo(HostText(path).c_str(), &info);
       }},
      {"GetVideoKeyFrameCount",
       [](const std::string& path) {
         int count = 0;
         return GetVideoKeyFrameCount(HostText(path).c_str(), &count);
       }},
      {"EncryptVideo",
       [&output](const std::string& path) {
         tagEncryptParams params = EncryptRequest(path, output, "secret");
         return EncryptVideo(&params);
       }},
  };
  for (const auto& input : inputs) {
    for (const auto& entry : exports) {
      SCOPED_TRACE(input.path + " " + entry.name);
      int result = -1;
#ifdef _WIN32
      result = entry.call(input.path);
#else
      EXPECT_TRUE(
          ReturnsPromptly(fifo, [&] { result = entry.call(input.path); }));
#endif
      EXPECT_EQ(result, OpenInputFailed);
      EXPECT_EQ(Utf8(GetLastErrorMessage()), input.error);
    }
  }
  // Nothing was written beside them.
  std::vector<std::string> expected{"folder.mp4"};
#ifndef _WIN32
  expected.insert(expected.begin(), "fifo.mp4");
#endif
  EXPECT_EQ(DirectoryEntries(output), expected);
}

// The run writes into the file its naming created: a file found at that
// name is written over from its start, never emptied first.
class LocalOutput : public ScratchDir {};

TEST_F(LocalOutput, OpensWithoutTruncation) {
  const std::string existing = Path("existing.mp4");
  WriteFile(existing, "abcdef");
  const std::string created = Path("created.mp4");
  for (const std::string& path : {existing, created}) {
    SCOPED_TRACE(path);
    AVIOContext* io = nullptr;
    ASSERT_GE(OpenLocalOutput(&io, path), 0);
    avio_write(io, reinterpret_cast<const unsigned char*>("xy"), 2);
    EXPECT_EQ(avio_closep(&io), 0);
  }
  EXPECT_EQ(ReadFile(existing), "xycdef");
  EXPECT_EQ(ReadFile(created), "xy");
}

}  // namespace
}  // namespace tessor::testing

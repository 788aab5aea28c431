// Every open of a host-given path through FFmpeg refuses what is not a
// regular file at once: FFmpeg's own open of a FIFO waits for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "test_support.h"
#include "tessorlib.h"

namespace tessor::testing {
namespace {

class LocalInput : public ScratchDir {};

TEST_F(LocalInput, OnlyRegularFilesOpen) {
  const std::string fifo = Path("fifo.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = Path("folder.mp4");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  const struct {
    std::string path;
    std::string error;
  } inputs[] = {
      {fifo, "打开输入文件失败: No such device or address"},
      {directory, "打开输入文件失败: Is a directory"},
  };

  const std::string output = Dir();
  const struct {
    const char* name;
    std::function<int(const std::string&)> call;
  } exports[] = {
      {"GetVideoFileInfo",
       [](const std::string& path) {
         tagVideoFileInfo info;
         return GetVideoFileInfo(Utf16(path).c_str(), &info);
       }},
      {"GetVideoKeyFrameCount",
       [](const std::string& path) {
         int count = 0;
         return GetVideoKeyFrameCount(Utf16(path).c_str(), &count);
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
      EXPECT_TRUE(
          ReturnsPromptly(fifo, [&] { result = entry.call(input.path); }));
      EXPECT_EQ(result, OpenInputFailed);
      EXPECT_EQ(Utf8(GetLastErrorMessage()), input.error);
    }
  }
  // Nothing was written beside them.
  EXPECT_EQ(DirectoryEntries(output),
            (std::vector<std::string>{"fifo.mp4", "folder.mp4"}));
}

}  // namespace
}  // namespace tessor::testing

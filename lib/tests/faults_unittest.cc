// Faults of the place the output goes: a directory that is missing, one that
// cannot be written, one whose file system fills up while the packets are
// written, and a final name that is already taken. The run fails with the
// code and text of its stage, nothing of its output stays, the source
// survives although the request asks for its deletion, and a file that
// already holds the final name stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "tessorlib.h"
#include "test_support.h"
#include "tmpfs_mount.h"

namespace tessor {
namespace {

constexpr char kPassword[] = "faults";

class Faults : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    outputDir_ = Path("out");
    ASSERT_EQ(mkdir(outputDir_.c_str(), 0755), 0);
  }

  void MakeInput(const std::string& extension, double seconds = 2.0) {
    extension_ = extension;
    input_ = Path("clip" + extension);
    ASSERT_TRUE(testing::MakeSample(input_, seconds));
    source_ = testing::ReadFile(input_);
  }

  // Every run asks for the source's deletion, which only a success may do.
  int Encrypt(const std::string& outputDirectory) {
    const tagEncryptParams params = testing::EncryptRequest(
        input_, outputDirectory, kPassword, /*deleteSourceFile=*/true);
    return EncryptVideo(&params);
  }

  static std::string LastError() {
    return testing::Utf8(GetLastErrorMessage());
  }

  static bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
  }

  void ExpectSourceKept() const {
    // Compared whole, so that a failure does not print the media bytes.
    EXPECT_TRUE(testing::ReadFile(input_) == source_) << "the source is lost";
  }

  std::string outputDir_, extension_, input_, source_;
};

TEST_F(Faults, MissingOutputDirectory) {
  MakeInput(".mp4");
  const std::string missing = Path("missing/deeper");

  EXPECT_EQ(Encrypt(missing), CreateOutputFailed);
  EXPECT_TRUE(StartsWith(LastError(), "打开输出文件失败: " + missing))
      << LastError();
  EXPECT_FALSE(testing::Exists(Path("missing")));
  ExpectSourceKept();
}

TEST_F(Faults, OutputDirectoryThatCannotBeWritten) {
  MakeInput(".mp4");
  // Root writes through permission bits; a read-only file system stops it.
  const testing::TmpfsMount mount(outputDir_, 1 << 20, /*readOnly=*/true);
  if (!mount.mounted()) GTEST_SKIP() << mount.error();

  EXPECT_EQ(Encrypt(outputDir_), CreateOutputFailed);
  EXPECT_TRUE(StartsWith(LastError(), "打开输出文件失败: ")) << LastError();
  EXPECT_TRUE(testing::DirectoryEntries(outputDir_).empty());
  ExpectSourceKept();
}

TEST_F(Faults, ExistingFinalNameIsNeverReplaced) {
  MakeInput(".mp4");
  const std::string taken =
      outputDir_ + "/" + testing::FinalName("clip", extension_);
  testing::WriteFile(taken, "the user's own file");

  EXPECT_EQ(Encrypt(outputDir_), CreateOutputFailed);
  EXPECT_TRUE(StartsWith(LastError(), "文件重命名失败: " + taken))
      << LastError();
  EXPECT_EQ(testing::ReadFile(taken), "the user's own file");
  EXPECT_EQ(testing::DirectoryEntries(outputDir_),
            std::vector<std::string>{testing::FinalName("clip", extension_)});
  ExpectSourceKept();
}

// The output needs several times what the file system holds, whether its
// muxer writes as the packets come or keeps them for its trailer.
class FullDisk : public Faults,
                 public ::testing::WithParamInterface<const char*> {};

constexpr long kFileSystemBytes = 8 * 1024;

TEST_P(FullDisk, RunFailsWithTheWriteTextAndKeepsTheSource) {
  MakeInput(GetParam(), 4.0);
  ASSERT_GT(source_.size(), 2u * kFileSystemBytes);
  const testing::TmpfsMount mount(outputDir_, kFileSystemBytes,
                                  /*readOnly=*/false);
  if (!mount.mounted()) GTEST_SKIP() << mount.error();

  const int code = Encrypt(outputDir_);
  EXPECT_TRUE(code == CreateOutputFailed || code == WriteHeaderFailed ||
              code == EncryptFailed)
      << "code " << code;
  EXPECT_TRUE(StartsWith(LastError(), "写入输出文件失败 (")) << LastError();
  EXPECT_NE(LastError().find("No space left on device"), std::string::npos)
      << LastError();
  EXPECT_EQ(testing::DirectoryEntries(outputDir_), std::vector<std::string>{})
      << "a failed run leaves its partial output";
  ExpectSourceKept();
}

INSTANTIATE_TEST_SUITE_P(Containers, FullDisk,
                         ::testing::Values(".mkv", ".avi", ".flv", ".mp4",
                                           ".asf", ".mpg"),
                         [](const auto& info) {
                           return std::string(info.param + 1);
                         });

}  // namespace
}  // namespace tessor

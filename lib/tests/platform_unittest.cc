#include "platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace tessor {
namespace {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessor_platform_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::u16string Path(const std::string& name) {
    return Utf8ToWide(dir_ + "/" + name);
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  std::string dir_;
};

TEST(TextConversion, RoundTripsAndBounds) {
  const std::u16string text = u"视频 a/b \U0001F600";
  std::string utf8;
  ASSERT_TRUE(WideToUtf8(text.c_str(), 64, utf8));
  EXPECT_EQ(utf8, "视频 a/b \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(utf8), text);

  // "视频" is 6 bytes: it fits 7 with the terminator, not 6.
  EXPECT_TRUE(WideToUtf8(u"视频", 7, utf8));
  EXPECT_FALSE(WideToUtf8(u"视频", 6, utf8));

  char buffer[7];
  EXPECT_TRUE(WideToUtf8Buffer(u"视频", 128, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "视频");
  EXPECT_FALSE(WideToUtf8Buffer(u"视频", 128, buffer, 6));
  EXPECT_STREQ(buffer, "") << "nothing half-converted is left";
  EXPECT_TRUE(WideToUtf8Buffer(u"abc", 2, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "ab") << "never read past the field";

  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToWide("\xE8\xA7"), u"\uFFFD") << "cut sequence";
}

TEST_F(TempDir, StatusExistenceAndRemoval) {
  Write("a.mp4", "12345");
  FileStatus status;
  ASSERT_TRUE(QueryFileStatus(Path("a.mp4"), status));
  EXPECT_EQ(status.size, 5);
  EXPECT_GT(status.modificationTime, 0);
  EXPECT_GT(status.creationTime, 0);
  EXPECT_TRUE(FileExists(Path("a.mp4")));
  EXPECT_EQ(RemoveFile(Path("a.mp4")), 0);
  EXPECT_FALSE(FileExists(Path("a.mp4")));
  EXPECT_NE(RemoveFile(Path("a.mp4")), 0);
  EXPECT_FALSE(QueryFileStatus(Path("a.mp4"), status));
}

TEST_F(TempDir, MoveNeverReplaces) {
  Write("from", "new");
  Write("to", "old");
  EXPECT_EQ(MoveFileNoReplace(Path("from"), Path("to")), EEXIST);
  std::ifstream kept(dir_ + "/to");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  EXPECT_EQ(MoveFileNoReplace(Path("from"), Path("moved")), 0);
  EXPECT_FALSE(FileExists(Path("from")));
  EXPECT_TRUE(FileExists(Path("moved")));
  EXPECT_EQ(MoveFileNoReplace(Path("absent"), Path("x")), ENOENT);
}

TEST_F(TempDir, NonAsciiNamesReachTheFileSystemAsUtf8) {
  Write("视频.mp4", "x");
  EXPECT_TRUE(FileExists(Path("视频.mp4")));
  EXPECT_NE(OpenFileForReading(Path("视频.mp4")), nullptr);
}

}  // namespace
}  // namespace tessor

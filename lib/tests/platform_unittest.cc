/*
 * Tests the platform layer's conversions between UTF-16 and UTF-8 and its file operations, each
 * reached through wide paths that TempDir builds from UTF-8 names in a scratch directory. The
 * conversion test covers round trips, a byte limit that counts the terminator, a fixed buffer
 * emptied on failure, and replacement characters for broken input. The file tests cover status,
 * removal, a move that refuses to overwrite, exclusive creation that treats files, directories and
 * dangling links alike as taken, and an identity that changes when the file is rewritten or
 * replaced.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_support.h"

namespace tessor {
namespace {

using testing::kNameMissing;
using testing::kNameTaken;

// Converts Path's UTF-8 result with Utf8ToWide, so the calls under test get wide names for the
// same files the UTF-8 helpers write and check.
class TempDir : public testing::ScratchDir {
 protected:
  std::u16string WidePath(const std::string& name) {
    return Utf8ToWide(Path(name));
  }
  void Write(const std::string& name, const std::string& content) {
    testing::WriteFile(Path(name), content);
  }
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
  // The second argument bounds how many UTF-16 units are read, so only the first two of abc are
  // converted although the buffer has room.
  EXPECT_TRUE(WideToUtf8Buffer(u"abc", 2, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "ab") << "never read past the field";

  // A lone high surrogate has no partner, so it becomes U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToWide("a\xFF"
                       "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToWide("\xE8\xA7"), u"\uFFFD") << "cut sequence";
}

TEST_F(TempDir, StatusExistenceAndRemoval) {
  Write("a.mp4", "12345");
  FileStatus status;
  ASSERT_TRUE(QueryFileStatus(WidePath("a.mp4"), status));
  EXPECT_EQ(status.size, 5);
  EXPECT_GT(status.modificationTime, 0);
  EXPECT_GT(status.creationTime, 0);
  EXPECT_TRUE(testing::Exists(Path("a.mp4")));
  EXPECT_EQ(RemoveFile(WidePath("a.mp4")), 0);
  EXPECT_FALSE(testing::Exists(Path("a.mp4")));
  // Removing a name that is already gone must return a nonzero code rather than report success.
  EXPECT_NE(RemoveFile(WidePath("a.mp4")), 0);
  EXPECT_FALSE(QueryFileStatus(WidePath("a.mp4"), status));
}

TEST_F(TempDir, MoveNeverReplaces) {
  Write("from", "new");
  Write("to", "old");
  // kNameTaken is returned and, as checked next, the existing target keeps its old content.
  EXPECT_EQ(MoveFileNoReplace(WidePath("from"), WidePath("to")), kNameTaken);
  EXPECT_EQ(testing::ReadFile(Path("to")), "old");
  EXPECT_EQ(MoveFileNoReplace(WidePath("from"), WidePath("moved")), 0);
  EXPECT_FALSE(testing::Exists(Path("from")));
  EXPECT_TRUE(testing::Exists(Path("moved")));
  EXPECT_EQ(MoveFileNoReplace(WidePath("absent"), WidePath("x")), kNameMissing);
}

TEST_F(TempDir, NonAsciiNamesReachTheFileSystemAsUtf8) {
  Write("视频.mp4", "x");
  EXPECT_TRUE(testing::Exists(Path("视频.mp4")));
  EXPECT_NE(OpenFileForReading(WidePath("视频.mp4")), nullptr);
}

TEST_F(TempDir, NewFileIsCreatedOnlyWhereNothingHoldsTheName) {
  Write("file.mp4", "someone's");
  std::filesystem::create_directory(Path("folder.mp4"));
#ifndef _WIN32
  // A dangling symbolic link, not made on Windows; its target must still not exist afterwards.
  std::filesystem::create_symlink(Path("nowhere"), Path("link.mp4"));
#endif
  const struct {
    const char* name;
    NewFile result;
  } cases[] = {
      {"new.mp4", NewFile::kCreated},
      {"视频.mp4", NewFile::kCreated},
      {"new.mp4", NewFile::kTaken},  // the one created just before
      {"file.mp4", NewFile::kTaken},
      {"folder.mp4", NewFile::kTaken},
#ifndef _WIN32
      {"link.mp4", NewFile::kTaken},  // never followed to its target
#endif
      {"missing/new.mp4", NewFile::kFailed},
  };
  // Cases run in order, so the third finds the new.mp4 the first created, and missing/new.mp4
  // fails because its parent directory does not exist.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateNewFile(WidePath(c.name)), c.result);
  }
  EXPECT_EQ(testing::ReadFile(Path("new.mp4")), "");
  EXPECT_EQ(testing::ReadFile(Path("视频.mp4")), "");
  EXPECT_EQ(testing::ReadFile(Path("file.mp4")), "someone's");
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.mp4")));
  EXPECT_FALSE(testing::Exists(Path("nowhere")));
  EXPECT_FALSE(testing::Exists(Path("missing")));
}

TEST_F(TempDir, IdentityTellsTheFileFromOneInItsPlace) {
  namespace fs = std::filesystem;
  Write("a.mp4", "12345");
  Write("b.mp4", "12345");
  const std::optional<FileIdentity> a = QueryFileIdentity(WidePath("a.mp4"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size, 5);
  EXPECT_TRUE(QueryFileIdentity(WidePath("a.mp4")) == a);
  EXPECT_FALSE(QueryFileIdentity(WidePath("b.mp4")) == a)
      << "same size and contents, another file";
  EXPECT_FALSE(QueryFileIdentity(WidePath("missing.mp4")));

  const fs::path path = fs::u8path(Path("a.mp4"));
  // The write time moves by one microsecond while size and content stay, and the identity must
  // still differ.
  fs::last_write_time(path, fs::last_write_time(path) +
                                std::chrono::microseconds(1));
  EXPECT_FALSE(QueryFileIdentity(WidePath("a.mp4")) == a) << "a later write";

  // b.mp4 has the same size and bytes, yet once renamed onto a.mp4 its identity must differ from
  // the one taken first.
  fs::rename(fs::u8path(Path("b.mp4")), path);
  EXPECT_FALSE(QueryFileIdentity(WidePath("a.mp4")) == a) << "renamed onto";
}

}  // namespace
}  // namespace tessor

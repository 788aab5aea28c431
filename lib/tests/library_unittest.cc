#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "global_results.h"
#include "tessorlib.h"
#include "test_support.h"

namespace {

using tessor::testing::Utf16;

TEST(ErrorTexts, TableAndUnknownCodes) {
  const struct {
    int code;
    std::u16string text;
  } cases[] = {
      {0, u"操作成功"},
      {1, u"参数错误"},
      {8, u"内存分配失败"},
      {11, u"加密失败"},
      {16, u"输入文件无效或已损坏"},
      {-1, u"未知错误"},
      {17, u"未知错误"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16(GetErrorContent(c.code)), c.text) << c.code;
    EXPECT_EQ(GetErrorDescription(c.code), GetErrorContent(c.code)) << c.code;
  }
}

// Names every global text that is not empty; the exit code is their number.
[[noreturn]] void ExitNamingTheWrittenGlobals() {
  const struct {
    const char* name;
    const TessorChar* text;
  } globals[] = {
      {"GetLastErrorMessage", GetLastErrorMessage()},
      {"GetFinalOuptPath", GetFinalOuptPath()},
      {"GetFileMD5", GetFileMD5()},
  };
  int written = 0;
  for (const auto& global : globals) {
    if (global.text[0] == 0) continue;
    std::fprintf(stderr, "%s is not empty\n", global.name);
    ++written;
  }
  std::exit(written);
}

// Earlier tests of this process may have written the globals, so the check
// runs in a fresh run of this program: the threadsafe death-test style starts
// one for the statement.
TEST(GlobalResults, EmptyBeforeAnyCall) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitNamingTheWrittenGlobals(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(InitializeTessor, StartsOnceAndCleanupEmptiesOnlyTheLastError) {
  EXPECT_EQ(InitializeTessor(), 0);
  EXPECT_TRUE(g_isInitialized);
  EXPECT_EQ(InitializeTessor(), 0);

  g_lastErrorMessage = u"earlier failure";
  g_finalOutputPath = u"/out/a.tessormp4";
  g_fileMD5 = u"0123";
  CleanupTessor();
  EXPECT_FALSE(g_isInitialized);
  EXPECT_EQ(Utf16(GetLastErrorMessage()), u"");
  EXPECT_EQ(Utf16(GetFinalOuptPath()), u"/out/a.tessormp4");
  EXPECT_EQ(Utf16(GetFileMD5()), u"0123");

  g_lastErrorMessage = u"again";
  CleanupTessor();
  EXPECT_EQ(Utf16(GetLastErrorMessage()), u"");
}

}  // namespace

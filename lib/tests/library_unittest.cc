#include <gtest/gtest.h>

#include <string>

#include "global_results.h"
#include "tessorlib.h"

namespace {

// CTest runs every test in a process of its own, so each starts with the
// globals as the library's loading leaves them.

TEST(ErrorTexts, TableAndUnknownCodes) {
  const struct {
    int code;
    std::u16string text;
  } cases[] = {
      {0, u"操作成功"},   {1, u"参数错误"},         {8, u"内存分配失败"},
      {11, u"加密失败"},  {16, u"输入文件无效或已损坏"}, {-1, u"未知错误"},
      {17, u"未知错误"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetErrorContent(c.code), c.text) << c.code;
    EXPECT_EQ(GetErrorDescription(c.code), GetErrorContent(c.code)) << c.code;
  }
}

TEST(GlobalResults, EmptyBeforeAnyCall) {
  EXPECT_EQ(std::u16string(GetLastErrorMessage()), u"");
  EXPECT_EQ(std::u16string(GetFinalOuptPath()), u"");
  EXPECT_EQ(std::u16string(GetFileMD5()), u"");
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
  EXPECT_EQ(std::u16string(GetLastErrorMessage()), u"");
  EXPECT_EQ(std::u16string(GetFinalOuptPath()), u"/out/a.tessormp4");
  EXPECT_EQ(std::u16string(GetFileMD5()), u"0123");

  g_lastErrorMessage = u"again";
  CleanupTessor();
  EXPECT_EQ(std::u16string(GetLastErrorMessage()), u"");
}

}  // namespace

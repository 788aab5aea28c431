#include "drive/drive_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NarrowToWideTest, WidensEachByteWithItsSign) {
  EXPECT_EQ(NarrowToWide("\xE9"), std::wstring(1, wchar_t(0xFFE9)));
  EXPECT_EQ(NarrowToWide("A\x7F\x80"), (std::wstring{L'A', 0x7F, 0xFF80}));
  EXPECT_EQ(NarrowToWide("AB\0C"), L"AB");
  EXPECT_EQ(NarrowToWide(nullptr), L"");
}

TEST(WideToUtf8Test, ConvertsToUtf8) {
  EXPECT_EQ(WideToUtf8(L"WD-W\u00E9\u5E8F"), "WD-W\xC3\xA9\xE5\xBA\x8F");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(TrimSpacesTest, CutsOnlyBlanksAndKeepsZeroBytes) {
  struct Case {
    std::string bytes;
    std::string trimmed;
  };
  const Case cases[] = {
      {"  AB C  ", "AB C"},
      {std::string(" A\0B ", 5), std::string("A\0B", 3)},
      {"\tAB\t", "\tAB\t"},
      {"    ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimSpaces(c.bytes.data(), c.bytes.size()), c.trimmed)
        << '"' << c.bytes << '"';
  }
  EXPECT_EQ(TrimSpaces(nullptr, 4), "");
}

}  // namespace

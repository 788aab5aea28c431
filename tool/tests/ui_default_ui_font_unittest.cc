/*
 * Checks the pieces behind the default UI font. MakeDefaultUiFont clamps a system message font's
 * character height and otherwise keeps that font. With no metrics it builds a fallback font whose
 * face is the first candidate the injected installed-check accepts. FontFaceEnumProc is driven
 * directly with a filled FontFaceQuery to show when it stops an enumeration, while
 * IsFontFaceInstalled runs against the real font list. Because the installed-check is passed in as
 * a lambda, the clamping and fallback cases need no real fonts.
 */
#include "ui/default_ui_font.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

namespace {

// The message font height the system reports and the height MakeDefaultUiFont should hand back.
struct HeightCase {
  LONG systemHeight;
  LONG expected;
};

class MessageFontTest : public testing::TestWithParam<HeightCase> {};

// The weight and face are set to values other than the fallback's, so the test also shows that
// every field but the height is copied from the metrics.
TEST_P(MessageFontTest, ClampsTallCharacterHeights) {
  NONCLIENTMETRICSW metrics{};
  metrics.lfMessageFont.lfHeight = GetParam().systemHeight;
  metrics.lfMessageFont.lfWeight = FW_SEMIBOLD;
  wcscpy(metrics.lfMessageFont.lfFaceName, L"Segoe UI");
  const LOGFONTW font =
      MakeDefaultUiFont(&metrics, [](const wchar_t*) { return TRUE; });
  EXPECT_EQ(GetParam().expected, font.lfHeight);
  EXPECT_EQ(FW_SEMIBOLD, font.lfWeight);
  EXPECT_STREQ(L"Segoe UI", font.lfFaceName);
}

// -12 and -16 are not below -16 and pass; -20 is below it and is raised to -16; 15 is a positive
// cell height and is never below -16, so it is kept.
INSTANTIATE_TEST_SUITE_P(Cases, MessageFontTest,
                         testing::Values(HeightCase{-12, -12},
                                         HeightCase{-16, -16},
                                         HeightCase{-20, -16},
                                         // A cell height stays as it is.
                                         HeightCase{15, 15}));

// The faces the fake installed-check reports, and the face the fallback font should carry.
struct FaceCase {
  std::set<std::wstring> installed;
  const wchar_t* expected;
};

class FallbackFontTest : public testing::TestWithParam<FaceCase> {};

TEST_P(FallbackFontTest, TakesTheFirstInstalledFace) {
  const std::set<std::wstring>& installed = GetParam().installed;
  // A null metrics pointer forces the fallback path; the lambda reports a face as installed only
  // when it is in the case's set.
  const LOGFONTW font = MakeDefaultUiFont(nullptr, [&](const wchar_t* face) {
    return installed.count(face) ? TRUE : FALSE;
  });
  EXPECT_STREQ(GetParam().expected, font.lfFaceName);
  EXPECT_EQ(-12, font.lfHeight);
  EXPECT_EQ(FW_NORMAL, font.lfWeight);
  EXPECT_EQ(DEFAULT_CHARSET, font.lfCharSet);
  EXPECT_EQ(CLEARTYPE_QUALITY, font.lfQuality);
  EXPECT_EQ(0, font.lfItalic | font.lfUnderline | font.lfStrikeOut);
}

// The candidates are tried in order, so with both of the first two installed the first wins, and
// with none installed the last-resort face is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackFontTest,
    testing::Values(FaceCase{{L"微软雅黑", L"宋体"}, L"微软雅黑"},
                    FaceCase{{L"宋体"}, L"宋体"},
                    FaceCase{{L"Microsoft YaHei"}, L"Microsoft YaHei"},
                    FaceCase{{}, L"MS Shell Dlg"}));

// expectedResult is the callback's return: 0 stops the enumeration, 1 asks for the next face.
struct EnumCase {
  const wchar_t* wanted;
  const wchar_t* enumerated;
  int expectedResult;
  BOOL expectedFound;
};

class FontFaceEnumProcTest : public testing::TestWithParam<EnumCase> {};

TEST_P(FontFaceEnumProcTest, StopsAtTheWantedFace) {
  const EnumCase& c = GetParam();
  FontFaceQuery query{};
  wcscpy(query.name, c.wanted);
  LOGFONTW font{};
  wcscpy(font.lfFaceName, c.enumerated);
  const TEXTMETRICW metrics{};
  EXPECT_EQ(c.expectedResult, FontFaceEnumProc(&font, &metrics, 0,
                                               reinterpret_cast<LPARAM>(&query)));
  EXPECT_EQ(c.expectedFound, query.found);
}

// The match ignores case, so tahoma matches TAHOMA; a different face returns 1 to keep enumerating
// and leaves found FALSE.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFaceEnumProcTest,
    testing::Values(EnumCase{L"Tahoma", L"Tahoma", 0, TRUE},
                    EnumCase{L"tahoma", L"TAHOMA", 0, TRUE},
                    EnumCase{L"Tahoma", L"Arial", 1, FALSE}));

TEST(FontFaceEnumProcTest, StopsWithoutARecord) {
  LOGFONTW font{};
  const TEXTMETRICW metrics{};
  // An LPARAM of 0 carries no record, and the callback stops at once instead of dereferencing it.
  EXPECT_EQ(0, FontFaceEnumProc(&font, &metrics, 0, 0));
}

// The set-up script installs WenQuanYi Micro Hei for the Chinese texts.
TEST(IsFontFaceInstalledTest, FindsInstalledFacesIgnoringCase) {
  // The mixed-case spelling shows the case-insensitive match against the installed list; a made-up
  // name must come back FALSE.
  EXPECT_TRUE(IsFontFaceInstalled(L"WenQuanYi Micro Hei"));
  EXPECT_TRUE(IsFontFaceInstalled(L"wenquanyi MICRO hei"));
  EXPECT_FALSE(IsFontFaceInstalled(L"No Such Face Anywhere"));
}

}  // namespace

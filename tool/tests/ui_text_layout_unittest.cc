#include "ui/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// Every character is 10 pixels wide but W, which is 30.
float FixedWidth(const std::wstring& text) {
  float width = 0.0f;
  for (const wchar_t ch : text) width += ch == L'W' ? 30.0f : 10.0f;
  return width;
}

struct LineCase {
  const wchar_t* text;
  float width;
  Lines expected;
};

class LineModeTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineModeTest, BreaksAtLineFeedsAndBeforeOverflow) {
  const LineCase& c = GetParam();
  EXPECT_EQ(c.expected, BreakLinesToWidth(c.text, c.width, &FixedWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineModeTest,
    testing::Values(
        // Consecutive line feeds give an empty line between.
        LineCase{L"A\n\nB", 100, {L"A", L"", L"B"}},
        // A final line feed adds no line.
        LineCase{L"A\n", 100, {L"A"}},
        LineCase{L"\n", 100, {L""}},
        LineCase{L"", 100, {}},
        // Breaks inside a word, before the character that overflows.
        LineCase{L"ABCDEFGHIJ", 45, {L"ABCD", L"EFGH", L"IJ"}},
        // Exactly as wide as the control is not wider.
        LineCase{L"ABCD", 40, {L"ABCD"}},
        // Too wide on its own: alone on its line, with no empty line before.
        LineCase{L"AWB", 25, {L"A", L"W", L"B"}},
        LineCase{L"WA", 25, {L"W", L"A"}},
        // Only U+000A ends a line.
        LineCase{L"A\rB", 100, {L"A\rB"}}));

struct CharacterCase {
  const wchar_t* text;
  float width;
  int spacing;
  Lines expected;
};

class CharacterModeTest : public testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterModeTest, PlacesCharactersWithSpacing) {
  const CharacterCase& c = GetParam();
  EXPECT_EQ(c.expected,
            BreakLinesByCharacter(c.text, c.width, c.spacing, &FixedWidth));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterModeTest,
    testing::Values(
        // A at 0, B at 12 ends at 22; C at 24 would end at 34.
        CharacterCase{L"ABC", 25, 2, {L"AB", L"C"}},
        CharacterCase{L"A\nB", 100, 2, {L"A", L"B"}},
        CharacterCase{L"A\n\nB", 100, 2, {L"A", L"", L"B"}},
        // An overflowing character ends the current line even when empty.
        CharacterCase{L"W", 25, 1, {L"", L"W"}}));

struct TopCase {
  int clientHeight;
  int lineCount;
  int lineHeight;
  int lineSpacing;
  int expected;
};

class FirstLineTopTest : public testing::TestWithParam<TopCase> {};

TEST_P(FirstLineTopTest, CentresTheBlock) {
  const TopCase& c = GetParam();
  EXPECT_EQ(c.expected, FirstLineTop(c.clientHeight, c.lineCount,
                                     c.lineHeight, c.lineSpacing));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLineTopTest,
    testing::Values(
        TopCase{16, 1, 16, 4, 0},
        // Three lines and two gaps: 3 x 16 + 2 x 4 = 56 in 100.
        TopCase{100, 3, 16, 4, 22},
        // 56 in 20: 18 cut at the top and 18 at the bottom.
        TopCase{20, 3, 16, 4, -18},
        // Odd differences truncate toward zero.
        TopCase{21, 1, 16, 4, 2},
        TopCase{10, 1, 17, 4, -3}));

}  // namespace

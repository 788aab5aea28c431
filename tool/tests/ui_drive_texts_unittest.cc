/*
 * Checks the text helpers the dialog shows for a drive. The drive code appears in upper-case
 * hexadecimal with no leading zeros, or as the no-code text when it is 0. The volume line gives
 * the file system and the size in gibibytes to two decimals. The drive letter is taken from the
 * program's path.
 */
#include "ui/drive_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct CodeCase {
  uint64_t code;
  const wchar_t* expected;
};

class DriveCodeTextTest : public testing::TestWithParam<CodeCase> {};

TEST_P(DriveCodeTextTest, ShowsUpperCaseHexOrNone) {
  EXPECT_STREQ(GetParam().expected, DriveCodeText(GetParam().code));
}

// 0x1A2B3C prints as 1A2B3C with no padding, UINT64_MAX fills all 16 digits, and 0 gives the
// no-code text rather than "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveCodeTextTest,
    testing::Values(CodeCase{0x1A2B3C, L"1A2B3C"},
                    CodeCase{0xABCDEF, L"ABCDEF"},
                    CodeCase{UINT64_MAX, L"FFFFFFFFFFFFFFFF"},
                    CodeCase{1, L"1"},
                    CodeCase{0, L"序列号为空"}));

struct VolumeCase {
  const wchar_t* fileSystem;
  ULONGLONG totalBytes;
  const wchar_t* expected;
};

class VolumeSummaryTextTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeSummaryTextTest, ShowsGibibytesWithTwoDecimals) {
  const VolumeCase& c = GetParam();
  EXPECT_STREQ(c.expected, VolumeSummaryText(c.fileSystem, c.totalBytes));
}

// 10^12 bytes / 2^30 = 931.3225..., which %.2f rounds to 931.32; 2^30 bytes is exactly 1.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeSummaryTextTest,
    testing::Values(VolumeCase{L"NTFS", 1000000000000ULL, L"NTFS / 931.32 GB"},
                    VolumeCase{L"FAT32", 1ULL << 30, L"FAT32 / 1.00 GB"},
                    // Nothing could be read of the volume.
                    VolumeCase{L"", 0, L" / 0.00 GB"}));

// The lower-case letter of the path comes back upper-cased, and the letter text only appends a
// colon.
TEST(DriveLetterTest, UpperCasesTheProgramsDrive) {
  EXPECT_EQ(L'E', DriveLetterOf(L"e:\\tools\\Ombra.exe"));
  EXPECT_EQ(L'Z', DriveLetterOf(L"Z:\\Ombra.exe"));
  EXPECT_STREQ(L"E:", DriveLetterText(L'E'));
}

}  // namespace

/*
 * Checks, case by case, that the three extension lookups agree: whether an extension is supported,
 * and which video and audio type numbers it selects. Matching ignores letter case but needs the
 * exact text with its leading dot. Any other text is unsupported and falls back to 1 and 1.
 */
#include "extension_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace tessor {
namespace {

struct ExtensionCase {
  std::string extension;
  bool supported;
  int video;
  int audio;
};

TEST(ExtensionTables, SupportAndTypesByExtension) {
  const ExtensionCase cases[] = {
      {".mp4", true, 2, 2},   {".avi", true, 1, 1},  {".mkv", true, 2, 2},
      {".mov", true, 2, 2},   {".wmv", true, 1, 1},  {".flv", true, 1, 1},
      {".mpeg", true, 1, 1},  {".mpg", true, 1, 1},  {".rmvb", true, 1, 1},
      {".dat", true, 1, 2},   {".3gp", true, 0, 1},  {".3gpp", true, 0, 1},
      {".m4v", true, 1, 1},   {".asf", true, 1, 1},  {".vob", true, 1, 1},
      // Case never matters.
      {".MP4", true, 2, 2},   {".Mov", true, 2, 2},  {".DAT", true, 1, 2},
      {".3GPP", true, 0, 1},
      // Anything but the exact text is unlisted and selects 1 and 1.
      {"", false, 1, 1},      {"mp4", false, 1, 1},  {".mp4 ", false, 1, 1},
      {".ts", false, 1, 1},   {"a.mp4", false, 1, 1}, {".", false, 1, 1},
      {".mp", false, 1, 1},   {".mp4.", false, 1, 1},
  };
  for (const ExtensionCase& c : cases) {
    // Names the extension in any failure, so a wrong row shows up without a loop index.
    SCOPED_TRACE("extension \"" + c.extension + "\"");
    EXPECT_EQ(IsSupportedFileExtension(c.extension), c.supported);
    EXPECT_EQ(GetVideoEncryptTypeByExtension(c.extension), c.video);
    EXPECT_EQ(GetAudioEncryptTypeByExtension(c.extension), c.audio);
  }
}

// Pins the enumerator values, so the raw numbers in the table above keep their meaning. Both
// families share the values 1 and 2.
TEST(ExtensionTables, TypeValuesAreTheStoredOnes) {
  EXPECT_EQ(EncryptWholePacket, 0);
  EXPECT_EQ(EncryptAfterHeader, 1);
  EXPECT_EQ(EncryptKeyFramesOnly, 2);
  EXPECT_EQ(ScrambleWholePacket, 1);
  EXPECT_EQ(ScramblePartial, 2);
}

}  // namespace
}  // namespace tessor

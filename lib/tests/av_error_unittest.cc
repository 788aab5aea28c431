/*
 * Checks that ENOMEM gets the library's own Chinese advice, while other FFmpeg codes keep FFmpeg's
 * English descriptions.
 */
#include "av_error.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace tessor {
namespace {

TEST(AVErrorDescription, FixedTextsAndFFmpegs) {
  EXPECT_EQ(GetAVErrorDescription(AVERROR(ENOMEM)),
            u"内存不足(ENOMEM)，请尝试关闭其他应用或增加系统可用内存");
  EXPECT_EQ(GetAVErrorDescription(AVERROR_EOF), u"End of file");
  EXPECT_EQ(GetAVErrorDescription(AVERROR_INVALIDDATA),
            u"Invalid data found when processing input");
}

}  // namespace
}  // namespace tessor

// The figures the library reports for a set of files, written out as
// numbers: the native build and both Windows builds must give exactly
// these. The frame rates are fractional and the durations whole numbers of
// frames, where floating-point products fall either side of a whole count
// depending on the processor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

std::string Video(const std::string& rate, const std::string& duration) {
  return "-f lavfi -i testsrc=size=160x120:rate=" + rate +
         ":duration=" + duration + " ";
}
const std::string kMjpeg = " -c:v mjpeg -threads 1";
const std::string kIntraH264 =
    " -c:v libx264 -threads 1 -x264-params keyint=1:min-keyint=1:scenecut=0";

// The total of the run's closing reports, which count the frames the
// stream's duration and rate give (five a frame with audio).
int ProgressTotalOfARun(const std::string& input, const std::string& output) {
  std::vector<ProgressReport> reports;
  tagEncryptParams params = EncryptRequest(input, output, "数字");
  params.progressCallback = CollectProgress;
  params.userData = &reports;
  EXPECT_EQ(EncryptVideo(&params), Success) << Utf8(GetLastErrorMessage());
  for (const ProgressReport& report : reports) {
    if (report.message == "加密完成，正在最终化文件...") return report.total;
  }
  ADD_FAILURE() << "no closing report";
  return -1;
}

class SameFigures : public ScratchDir {};

TEST_F(SameFigures, OnEveryBuild) {
  const struct {
    const char* name;
    std::string arguments;
    int durationSeconds, frameRate, keyFrames, progressTotal;
  } cases[] = {
      // 60 frames of 1001/30000 s: 2.002 s.
      {"ntsc.avi", Video("30000/1001", "2") + kMjpeg, 2, 29, 60, 60},
      // 48 frames of 1001/24000 s.
      {"film.mp4", Video("24000/1001", "2.002") + kIntraH264, 2, 23, 48, 48},
      {"ntsc.mp4",
       Video("30000/1001", "2") +
           "-f lavfi -i sine=frequency=440:duration=2" + kIntraH264 +
           " -c:a aac",
       2, 29, 60, 300},
      // 60 frames of 1001/60000 s.
      {"fast.mp4", Video("60000/1001", "1.001") + kIntraH264, 1, 59, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Path(c.name);
    ASSERT_TRUE(RunFfmpeg(c.arguments, input));
    tagVideoFileInfo info;
    ASSERT_EQ(GetVideoFileInfo(HostText(input).c_str(), &info), Success);
    EXPECT_EQ(info.durationSeconds, c.durationSeconds);
    EXPECT_EQ(info.frameRate, c.frameRate);
    int keyFrames = -1;
    ASSERT_EQ(GetVideoKeyFrameCount(HostText(input).c_str(), &keyFrames),
              Success);
    EXPECT_EQ(keyFrames, c.keyFrames);
    EXPECT_EQ(ProgressTotalOfARun(input, Dir()), c.progressTotal);
  }
}

}  // namespace
}  // namespace tessor::testing

// The progress total of a run, from the input's size and its video stream.
#include <gtest/gtest.h>

#include <climits>

extern "C" {
#include <libavformat/avformat.h>
}

#include "progress_total.h"

namespace tessor {
namespace {

// One row: the video stream's duration and average frame rate, whether an audio stream index is
// passed, the input size in bytes, and the expected total.
struct TotalCase {
  const char* name;
  int64_t duration;  // of the video stream, in 1/1000
  AVRational frameRate;
  bool audio;
  int64_t fileSize;
  int total;
};

// Traced from the rows: 10 s at 30000/1001 is 299.7 frames, kept as 299, while 2.002 s is exactly
// 60; audio lifts 250 to 1250; one byte above 2 GiB drops 250 to 100, and an unknown size gives
// 10000.
TEST(ProgressTotal, FromDurationRateOrSize) {
  const TotalCase cases[] = {
      {"10 s at 25 fps", 10000, {25, 1}, false, 500000, 250},
      {"10 s at 25 fps with audio", 10000, {25, 1}, true, 500000, 1250},
      {"10 s without a rate", 10000, {0, 0}, false, 500000, 250},
      {"10 s at 30000/1001", 10000, {30000, 1001}, false, 500000, 299},
      {"2.002 s at 30000/1001 is 60 whole frames", 2002, {30000, 1001}, false,
       500000, 60},
      {"exactly 2 GiB is not large", 10000, {25, 1}, false, 2147483648, 250},
      {"above 2 GiB", 10000, {25, 1}, false, 2147483649, 100},
      {"unknown size", 10000, {25, 1}, false, -1, 10000},
      {"no duration", AV_NOPTS_VALUE, {25, 1}, false, 100000, 3},
      {"no duration, small file", 0, {25, 1}, false, 32767, 1000},
      {"under one frame", 10, {25, 1}, false, 100000, 3},
      {"absurd duration saturates", INT64_MAX / 2, {25, 1}, false, 1000,
       INT_MAX},
      {"absurd with audio saturates", 1000000000000, {25, 1}, true, 1000,
       INT_MAX},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(c.name);
    AVFormatContext* input = avformat_alloc_context();
    AVStream* video = avformat_new_stream(input, nullptr);
    video->time_base = {1, 1000};
    video->duration = c.duration;
    video->avg_frame_rate = c.frameRate;
    // Index 1 stands for audio although no second stream is created, so only the index passed
    // changes the total.
    EXPECT_EQ(ProgressTotal(*input, 0, c.audio ? 1 : -1, c.fileSize), c.total);
    avformat_free_context(input);
  }
}

TEST(ProgressTotal, WithoutVideoStreamBySize) {
  AVFormatContext* input = avformat_alloc_context();
  // Without a video stream, at -1 or out of range, 100000 bytes give 3, as in the row with no
  // duration.
  EXPECT_EQ(ProgressTotal(*input, -1, -1, 100000), 3);
  EXPECT_EQ(ProgressTotal(*input, 4, -1, 100000), 3);
  avformat_free_context(input);
}

}  // namespace
}  // namespace tessor

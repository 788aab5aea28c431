// Timestamp resets and jumps of program and transport streams removed as
// FFmpeg's stream copy removes them, by packet and end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "encrypt_run_support.h"
#include "ffmpeg_ptr.h"
#include "fidelity_outcome.h"
#include "test_support.h"
#include "timestamp_discontinuities.h"

namespace tessor {
namespace {

constexpr int64_t kSecond = 90000;
constexpr int64_t kFrame = 3600;

struct Step {
  int stream;
  int64_t dtsIn;
  int64_t dtsOut;  // the PTS follows by the same amount
};

struct DiscontinuityCase {
  const char* what;
  const char* format;
  std::vector<Step> steps;
};

// Stream 0 is video, stream 1 audio, both in 1/90000; every packet lasts a
// frame.
TEST(TimestampDiscontinuities, BecomeAnOffsetForEveryStream) {
  const DiscontinuityCase cases[] = {
      {"reset to 0, then the audio",
       "mpeg",
       {{0, 0, 0},
        {0, kSecond, kSecond},
        {0, 0, kSecond + kFrame},
        {1, 100, 100 + kSecond + kFrame},
        {0, kFrame, kSecond + 2 * kFrame}}},
      {"forward beyond 10 s",
       "mpegts",
       {{0, 0, 0},
        {0, 20 * kSecond, kFrame},
        {0, 20 * kSecond + kFrame, 2 * kFrame}}},
      {"a gap of 5 s stays",
       "mpeg",
       {{0, 0, 0}, {0, 5 * kSecond, 5 * kSecond}}},
      {"back by less than a tenth of a second stays",
       "mpeg",
       {{0, kSecond, kSecond}, {0, kSecond - 4500, kSecond - 4500}}},
      {"a stream's first packet far from the others",
       "mpeg",
       {{0, 100 * kSecond, 100 * kSecond}, {1, 0, 100 * kSecond}}},
      {"formats without discontinuities keep theirs",
       "matroska",
       {{0, kSecond, kSecond}, {0, 0, 0}}},
  };
  for (const DiscontinuityCase& c : cases) {
    SCOPED_TRACE(c.what);
    AVFormatContext* input = avformat_alloc_context();
    ASSERT_NE(input, nullptr);
    input->iformat = av_find_input_format(c.format);
    ASSERT_NE(input->iformat, nullptr);
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
      AVStream* stream = avformat_new_stream(input, nullptr);
      stream->codecpar->codec_type = type;
      stream->time_base = {1, static_cast<int>(kSecond)};
    }
    TimestampDiscontinuities discontinuities(*input);
    const PacketPtr packet(av_packet_alloc());
    for (const Step& step : c.steps) {
      packet->stream_index = step.stream;
      packet->dts = step.dtsIn;
      packet->pts = step.dtsIn + kFrame;
      packet->duration = kFrame;
      discontinuities.Apply(*packet);
      EXPECT_EQ(packet->dts, step.dtsOut) << "dts in " << step.dtsIn;
      EXPECT_EQ(packet->pts, step.dtsOut + kFrame) << "dts in " << step.dtsIn;
    }
    avformat_free_context(input);
  }
}

}  // namespace

namespace testing {
namespace {

class JoinedProgramStreamTest : public ScratchDir {};

double ProbedSeconds(const std::string& path) {
  return std::atof(
      RunFfprobe("-show_entries format=duration -of csv=p=0", path).c_str());
}

// Two recordings joined byte by byte: the second restarts its clock, and
// its frames keep their spacing after the first's, as in ffmpeg's copy.
TEST_F(JoinedProgramStreamTest, KeepsTheDurationOfFfmpegsCopy) {
  const std::string half = Path("half.mpg");
  ASSERT_TRUE(
      RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                "-f lavfi -i sine=frequency=440:duration=3 "
                "-c:v mpeg2video -c:a mp2 -f mpeg",
                half));
  const std::string joined = Path("joined.mpg");
  WriteFile(joined, ReadFile(half) + ReadFile(half));
  const std::string copy = Path("copy.mpg");
  ASSERT_TRUE(RunFfmpeg("-i '" + joined + "' -map 0 -c copy -f mpeg", copy));

  const RunOutcome run = EncryptCopy(joined, Path("run"), ".mpg");
  ASSERT_EQ(run.outcome, Outcome::kRoundTrip) << run.text;
  const double expected = ProbedSeconds(copy);
  EXPECT_GT(expected, 5.5);
  EXPECT_NEAR(ProbedSeconds(Path("run/out/") + FinalName("clip", ".mpg")),
              expected, 1.0 / 25);
}

}  // namespace
}  // namespace testing
}  // namespace tessor

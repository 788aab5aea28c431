// MP4 and MOV outputs keep the input's timing: every stream's first packet
// moves by the same time, so that picture and sound stay in step, whatever
// reorder delay, encoder priming or cut lead-in the streams start with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "ffmpeg_ptr.h"
#include "local_file.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr char kPassword[] = "同步password";
constexpr int64_t kToleranceMicroseconds = 1000;

// The presentation time of each stream's first packet, in microseconds, as
// the container's reader gives it with its edit lists applied, the packets
// as stored (no parsers). AV_NOPTS_VALUE for a stream without packets.
std::vector<int64_t> FirstPacketTimes(const std::string& path) {
  std::vector<int64_t> times;
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return times;
  raw->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  if (OpenLocalInput(&raw, path, nullptr) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return times;
  }
  const InputContextPtr context(raw);
  times.assign(raw->nb_streams, AV_NOPTS_VALUE);
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(raw, packet.get()) >= 0) {
    const unsigned index = packet->stream_index;
    if (index < times.size() && times[index] == AV_NOPTS_VALUE) {
      const int64_t time =
          packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      times[index] = av_rescale_q(time, raw->streams[index]->time_base,
                                  AVRational{1, 1000000});
    }
    av_packet_unref(packet.get());
  }
  return times;
}

struct TimingCase {
  const char* name;
  const char* extension;
  std::string arguments;  // ffmpeg's, before the output name
  // When set, the input is the stretch from 4 s to 7 s of the file made
  // from the arguments, cut without re-encoding: it starts with a lead-in
  // that its edit lists hide.
  bool cut = false;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class StreamTimingTest : public ScratchDir,
                         public ::testing::WithParamInterface<TimingCase> {
 protected:
  std::string MakeInput() {
    const TimingCase& c = GetParam();
    const std::string input = Path(std::string("clip") + c.extension);
    if (!c.cut) {
      EXPECT_TRUE(RunFfmpeg(c.arguments, input));
      return input;
    }
    const std::string whole = Path(std::string("whole") + c.extension);
    EXPECT_TRUE(RunFfmpeg(c.arguments, whole));
    EXPECT_TRUE(RunFfmpeg("-ss 4 -i '" + whole + "' -t 3 -c copy", input));
    return input;
  }
};

TEST_P(StreamTimingTest, EveryStreamMovesByTheSameTime) {
  const TimingCase& c = GetParam();
  const std::string input = MakeInput();
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));
  const tagEncryptParams params = EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());
  const std::string output =
      outputDir + kPathSeparator + FinalName("clip", c.extension);

  const std::vector<int64_t> before = FirstPacketTimes(input);
  const std::vector<int64_t> after = FirstPacketTimes(output);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_GE(before.size(), 2u);
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_NE(before[i], AV_NOPTS_VALUE) << "input stream " << i;
    ASSERT_NE(after[i], AV_NOPTS_VALUE) << "output stream " << i;
  }
  const int64_t shift = after[0] - before[0];
  for (size_t i = 1; i < before.size(); ++i) {
    EXPECT_LE(std::llabs(after[i] - before[i] - shift), kToleranceMicroseconds)
        << "stream " << i << " moved by " << after[i] - before[i]
        << " us, stream 0 by " << shift << " us";
  }
  EXPECT_TRUE(PayloadsRoundTrip(input, output, kPassword,
                                InputHolds::kEveryStreamWithVideoAndAudio));
}

constexpr char kSources[] =
    "-f lavfi -i testsrc2=size=160x120:rate=30:duration=2 "
    "-f lavfi -i sine=duration=2 ";
// Ten seconds in one group of pictures, as a camera might record them.
constexpr char kLongSources[] =
    "-f lavfi -i testsrc2=size=160x120:rate=25:duration=10 "
    "-f lavfi -i sine=duration=10 -c:v libx264 -g 250 -c:a aac";

INSTANTIATE_TEST_SUITE_P(
    Mp4AndMov, StreamTimingTest,
    ::testing::Values(
        // Video starts one reorder delay late, AAC one priming frame early.
        TimingCase{"h264_bframes_aac", ".mp4",
                   std::string(kSources) + "-c:v libx264 -bf 3 -c:a aac"},
        TimingCase{"h264_aac", ".mp4",
                   std::string(kSources) + "-c:v libx264 -bf 0 -c:a aac"},
        TimingCase{"hevc_aac_mov", ".mov",
                   std::string(kSources) +
                       "-c:v libx265 -x265-params log-level=none -c:a aac"},
        TimingCase{"h264_bframes_ac3", ".mp4",
                   std::string(kSources) + "-c:v libx264 -bf 3 -c:a ac3"},
        // One fragment per group of pictures: the later fragments follow
        // a movie header written after the first.
        TimingCase{"several_fragments", ".mov",
                   std::string(kSources) + "-c:v libx264 -bf 3 -g 15 -c:a aac"},
        TimingCase{"cut_without_reencoding", ".mp4", kLongSources, true}),
    [](const ::testing::TestParamInfo<TimingCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tessor::testing

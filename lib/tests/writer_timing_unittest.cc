// Every writer a run uses times its output as it times ffmpeg's stream copy
// of the same source: read back packet by packet, both give every stream the
// same timestamps. A codec parameter that the copy carries over but ffmpeg
// resets (an MP3 or AC-3 block_align, which makes the AVI writer store the
// audio as fixed-size samples) moves that stream's packets here.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "encrypt_run_support.h"
#include "ffmpeg_ptr.h"
#include "local_file.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr char kPassword[] = "时间password";

struct PacketTime {
  int64_t pts;
  int64_t dts;
  int64_t duration;
};

bool operator==(const PacketTime& a, const PacketTime& b) {
  return a.pts == b.pts && a.dts == b.dts && a.duration == b.duration;
}

std::ostream& operator<<(std::ostream& os, const PacketTime& t) {
  return os << "pts " << t.pts << ", dts " << t.dts << ", duration "
            << t.duration;
}

// A program stream's reader names a stream's codec by probing its
// enciphered bytes, so streams are paired by their order alone.
struct StreamTimes {
  AVRational timeBase = {0, 1};
  int64_t duration = AV_NOPTS_VALUE;  // the stream's, as its header gives it
  std::vector<PacketTime> packets;
};

// Every packet's timestamps in every stream of the file at path, as the
// container's own reader gives them with nothing probed, parsed or filled
// in, as the run's read-back reads its output.
std::vector<StreamTimes> PacketTimes(const std::string& path,
                                     const char* reader) {
  std::vector<StreamTimes> streams;
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return streams;
  raw->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  if (OpenLocalInput(&raw, path, nullptr, av_find_input_format(reader)) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return streams;
  }
  const InputContextPtr context(raw);
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(raw, packet.get()) >= 0) {
    // A program stream's reader finds its streams with their packets.
    streams.resize(raw->nb_streams);
    streams[packet->stream_index].packets.push_back(
        {packet->pts, packet->dts, packet->duration});
    av_packet_unref(packet.get());
  }
  streams.resize(raw->nb_streams);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    streams[i].timeBase = raw->streams[i]->time_base;
    streams[i].duration = raw->streams[i]->duration;
  }
  return streams;
}

// The first difference of got from want: the stream's length in its
// header comes last, after the packets that show where time is lost.
::testing::AssertionResult SameTimes(const StreamTimes& got,
                                     const StreamTimes& want) {
  if (av_cmp_q(got.timeBase, want.timeBase) != 0) {
    return ::testing::AssertionFailure()
           << "time base " << got.timeBase.num << "/" << got.timeBase.den
           << " instead of " << want.timeBase.num << "/" << want.timeBase.den;
  }
  if (want.packets.empty() || got.packets.size() != want.packets.size()) {
    return ::testing::AssertionFailure()
           << got.packets.size() << " packets instead of "
           << want.packets.size();
  }
  for (size_t p = 0; p < want.packets.size(); ++p) {
    if (!(got.packets[p] == want.packets[p])) {
      return ::testing::AssertionFailure()
             << "packet " << p << ": " << got.packets[p] << " instead of "
             << want.packets[p];
    }
  }
  if (got.duration != want.duration) {
    return ::testing::AssertionFailure() << "duration " << got.duration
                                         << " instead of " << want.duration;
  }
  return ::testing::AssertionSuccess();
}

struct WriterCase {
  const char* name;
  const char* extension;  // of the input, which picks the run's writer
  const char* muxer;      // that writer, for ffmpeg's copy
  const char* reader;
  std::string source;  // ffmpeg's arguments making the input
  // What ffmpeg's copy is given besides -map 0 -c copy: the run's options
  // for that writer, and where a row says why, what makes ffmpeg time the
  // copy as the run does.
  std::string copyOptions;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterTimingTest : public ScratchDir,
                         public ::testing::WithParamInterface<WriterCase> {};

// Both outputs are compared stream by stream and packet by packet in the
// reader's own units, so that a difference in one stream shows however the
// others fare.
TEST_P(WriterTimingTest, PacketsKeepTheTimesOfFfmpegsCopy) {
  const WriterCase& c = GetParam();
  // Named after the row: the fixture store keeps ffmpeg's copy under its
  // command, which names only the input.
  const std::string input = Path(std::string(c.name) + c.extension);
  ASSERT_TRUE(RunFfmpeg(c.source, input));
  const std::string reference = Path(std::string("copy.") + c.muxer);
  ASSERT_TRUE(RunFfmpeg("-i '" + input + "' -map 0 -c copy " + c.copyOptions +
                            " -f " + c.muxer,
                        reference));
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));
  const tagEncryptParams params = EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());
  const std::string output =
      outputDir + kPathSeparator + FinalName(c.name, c.extension);

  const std::vector<StreamTimes> expected = PacketTimes(reference, c.reader);
  const std::vector<StreamTimes> actual = PacketTimes(output, c.reader);
  ASSERT_GE(expected.size(), 2u);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t s = 0; s < expected.size(); ++s) {
    EXPECT_TRUE(SameTimes(actual[s], expected[s])) << "stream " << s;
  }
}

constexpr char kSources[] =
    "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 "
    "-f lavfi -i sine=duration=3 ";
constexpr char kFragmentedMp4[] =
    "-movflags frag_keyframe+empty_moov+delay_moov+faststart";

std::string Source(const std::string& codecs) { return kSources + codecs; }

// One row per writer behind the supported extensions: ".dat" is written as
// MP4 and ".3gpp" as 3GP, ".rmvb" as RealMedia (here, with RealVideo 2.0)
// or else Matroska, and a ".vob" name picks FFmpeg's SVCD writer. Each row
// holds content its writer stores as given, with no bitstream filter in
// ffmpeg's copy either.
INSTANTIATE_TEST_SUITE_P(
    EveryWriter, WriterTimingTest,
    ::testing::Values(
        WriterCase{"mp4", ".mp4", "mp4", "mp4",
                   Source("-c:v libx264 -bf 2 -c:a aac"), kFragmentedMp4},
        WriterCase{"mov", ".mov", "mov", "mov",
                   Source("-c:v libx264 -bf 2 -c:a aac"), kFragmentedMp4},
        WriterCase{"m4v_ipod", ".m4v", "ipod", "mov",
                   Source("-c:v libx264 -c:a aac"), ""},
        WriterCase{"3gp", ".3gp", "3gp", "mov", Source("-c:v mpeg4 -c:a aac"),
                   ""},
        // FFmpeg's AVI writer gives MP3 a block_align of its frame's samples
        // (576 at 22.05 kHz, 1152 at 44.1 kHz) and AC-3 one of 3840, and
        // the reader hands them on.
        WriterCase{"avi_mp3_22050", ".avi", "avi", "avi",
                   Source("-c:v mpeg4 -c:a libmp3lame -ar 22050"), ""},
        WriterCase{"avi_mp3_44100", ".avi", "avi", "avi",
                   Source("-c:v mpeg4 -c:a libmp3lame -ar 44100"), ""},
        WriterCase{"avi_ac3", ".avi", "avi", "avi",
                   Source("-c:v mpeg4 -c:a ac3"), ""},
        WriterCase{"matroska", ".mkv", "matroska", "matroska",
                   Source("-c:v libx264 -bf 2 -c:a aac"), ""},
        WriterCase{"asf", ".wmv", "asf", "asf", Source("-c:v wmv2 -c:a wmav2"),
                   ""},
        WriterCase{"flv", ".flv", "flv", "flv",
                   Source("-c:v flv1 -c:a libmp3lame -ar 44100"), ""},
        // The RealMedia writer counts a video frame as one tick of the
        // stream's time base. The run gives it the frame rate's base, as
        // -r does for ffmpeg's copy, which otherwise keeps the reader's
        // milliseconds and puts a frame every millisecond.
        WriterCase{"rm", ".rmvb", "rm", "rm",
                   Source("-c:v rv20 -c:a ac3 -f rm"), "-r 25"},
        // A program stream starts after the writer's mux delay, which the
        // run keeps and ffmpeg's copy would take off without -copyts. Its
        // reader cuts packets where the writer's packs end; both outputs
        // were cut by the same writer from packets of the same sizes, so
        // the packets it gives still pair up.
        WriterCase{"mpeg_ps", ".mpg", "mpeg", "mpeg",
                   Source("-c:v mpeg2video -c:a mp2"), "-copyts"},
        WriterCase{"svcd_vob", ".vob", "svcd", "mpeg",
                   Source("-c:v mpeg2video -c:a ac3"), "-copyts"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tessor::testing

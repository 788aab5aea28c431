// Codec × container: for every supported extension, each video codec that
// Debian's ffmpeg encodes into that container, each paired in turn with a
// typical audio codec of it. Every combination must round-trip, be refused
// before a file is written, or fail and leave the source as it was; a
// success whose output differs from its input is the one fault never
// allowed. One ffmpeg call makes a row's fixtures: a few small frames each.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "fidelity_outcome.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr char kSources[] =
    "-f lavfi -i testsrc=size=128x96:rate=25:duration=0.2 "
    "-f lavfi -i sine=frequency=440:duration=0.2 ";
// FFmpeg has no AMR-NB encoder: the fixture is an AMR file of 12.2 kbit/s
// frames (a frame-type byte, then 31 bytes) with made-up contents.
constexpr char kAmrNb[] = "amr_nb";
constexpr unsigned kAmrFrames = 10;
constexpr char kAmrFrameType = 0x3c;
constexpr unsigned kAmrFrameBytes = 32;

struct Row {
  const char* extension;
  const char* format;  // the input's ffmpeg muxer; empty: by its extension
  std::vector<std::string> videos;  // ffmpeg video encoders
  std::vector<std::string> audios;  // audio encoders, or kAmrNb
  // Combinations that may also fail (never succeed with a differing
  // output): why is said at the row.
  std::vector<std::string> mayFail;
  // Encoders whose combinations must be refused.
  std::vector<std::string> refused;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.extension << " " << row.format;
}

std::string VideoOptions(const std::string& encoder) {
  if (encoder == "libaom-av1") return " -cpu-used 8";
  if (encoder == "libx265")
    return " -pix_fmt yuv420p -x265-params log-level=none";
  if (encoder == "libx264") return " -pix_fmt yuv420p";
  if (encoder == "rawvideo") return " -pix_fmt yuv420p -vtag I420";
  return "";
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

struct Combination {
  std::string video;
  std::string audio;
  std::string fixture;
};

class CodecTableTest : public ScratchDir,
                       public ::testing::WithParamInterface<Row> {
 protected:
  std::string MakeAmr() {
    std::string bytes = "#!AMR\n";
    for (unsigned f = 0; f < kAmrFrames; ++f) {
      bytes += kAmrFrameType;
      for (unsigned b = 1; b < kAmrFrameBytes; ++b) {
        bytes += static_cast<char>((f * 31 + b * 7) & 0xff);
      }
    }
    const std::string path = Path("tone.amr");
    WriteFile(path, bytes);
    return path;
  }

  // Every video encoder once, the audio encoders in turn, until both lists
  // are used up; an audio encoder that met only video the row may fail or
  // refuses meets the row's first video as well.
  std::vector<Combination> Combinations() {
    const Row& row = GetParam();
    std::vector<Combination> list;
    const auto add = [&](const std::string& video, const std::string& audio) {
      list.push_back(
          {video, audio,
           Path("fixture" + std::to_string(list.size()) + row.extension)});
    };
    const size_t count = std::max(row.videos.size(), row.audios.size());
    for (size_t i = 0; i < count; ++i) {
      add(row.videos[i % row.videos.size()], row.audios[i % row.audios.size()]);
    }
    const auto mayStop = [&](const std::string& video) {
      return Contains(row.mayFail, video) || Contains(row.refused, video);
    };
    if (mayStop(row.videos.front())) return list;
    for (const std::string& audio : row.audios) {
      const bool met =
          std::any_of(list.begin(), list.end(), [&](const Combination& c) {
            return c.audio == audio && !mayStop(c.video);
          });
      if (!met) add(row.videos.front(), audio);
    }
    return list;
  }

  // One ffmpeg call writes every fixture of the row.
  bool MakeFixtures(const std::vector<Combination>& list) {
    const Row& row = GetParam();
    std::string arguments = kSources;
    if (Contains(row.audios, kAmrNb)) arguments += "-i '" + MakeAmr() + "' ";
    for (size_t i = 0; i < list.size(); ++i) {
      const Combination& c = list[i];
      const bool amr = c.audio == kAmrNb;
      arguments += std::string("-map 0:v -map ") + (amr ? "2:a" : "1:a") +
                   " -c:v " + c.video + VideoOptions(c.video) + " -c:a " +
                   (amr ? "copy" : c.audio);
      if (*row.format != 0) arguments += std::string(" -f ") + row.format;
      if (i + 1 < list.size()) arguments += " '" + c.fixture + "' ";
    }
    return RunFfmpeg(arguments, list.back().fixture);
  }
};

TEST_P(CodecTableTest, EveryCombinationRoundTripsIsRefusedOrFailsCleanly) {
  const Row& row = GetParam();
  const std::vector<Combination> list = Combinations();
  ASSERT_TRUE(MakeFixtures(list));
  for (size_t i = 0; i < list.size(); ++i) {
    const Combination& c = list[i];
    const std::string label =
        std::string(row.extension) + " " + c.video + " + " + c.audio;
    SCOPED_TRACE(label);
    const RunOutcome run =
        EncryptCopy(c.fixture, Path("run" + std::to_string(i)), row.extension);
    // The outcomes go to the log, for the list of what cannot be protected.
    std::cout << "[ outcome  ] " << label << ": " << OutcomeName(run.outcome);
    if (run.outcome != Outcome::kRoundTrip) {
      std::cout << " (" << run.code << ") " << run.text;
    }
    std::cout << "\n";
    // A video that may fail may stop the run before its audio is judged.
    const bool videoMayFail = Contains(row.mayFail, c.video);
    const bool audioRefused = Contains(row.refused, c.audio);
    if (Contains(row.refused, c.video) || (audioRefused && !videoMayFail)) {
      EXPECT_EQ(run.outcome, Outcome::kRefused);
    } else if (!videoMayFail && !Contains(row.mayFail, c.audio)) {
      EXPECT_EQ(run.outcome, Outcome::kRoundTrip) << run.text;
    } else if (!audioRefused) {
      EXPECT_NE(run.outcome, Outcome::kRefused) << run.text;
    }
  }
}

// Every video encoder that each muxer below takes from ffmpeg.
const std::vector<std::string> kMp4Videos = {
    "libx264",    "libx265",    "libvpx-vp9", "libaom-av1",
    "mpeg1video", "mpeg2video", "mpeg4",      "mjpeg"};
const std::vector<std::string> kMovVideos = {
    "libx264",   "libx265", "mpeg1video", "mpeg2video", "mpeg4",
    "msmpeg4v2", "msmpeg4", "h263",       "flv",        "wmv1",
    "wmv2",      "mjpeg",   "libtheora"};
const std::vector<std::string> kMatroskaVideos = {
    "libx264",    "libx265",    "libvpx",     "libvpx-vp9",
    "libaom-av1", "mpeg1video", "mpeg2video", "mpeg4",
    "msmpeg4v2",  "msmpeg4",    "h263",       "flv",
    "wmv1",       "wmv2",       "mjpeg",      "libtheora", "rawvideo"};
const std::vector<std::string> kAsfVideos = {
    "libx264",    "libvpx", "libvpx-vp9", "libaom-av1", "mpeg1video",
    "mpeg2video", "mpeg4",  "msmpeg4v2",  "msmpeg4",    "h263",
    "flv",        "wmv1",   "wmv2",       "mjpeg",      "libtheora"};
const std::vector<std::string> kAviVideos = {
    "libx264",    "libx265",    "libvpx", "libvpx-vp9", "libaom-av1",
    "mpeg1video", "mpeg2video", "mpeg4",  "msmpeg4v2",  "msmpeg4",
    "h263",       "flv",        "wmv1",   "wmv2",       "mjpeg",
    "libtheora",  "rv10",       "rv20",   "rawvideo"};
// Video of program streams, a Video CD's (.dat) included.
const std::vector<std::string> kProgramStreamVideos = {
    "mpeg1video", "mpeg2video", "libx264", "mpeg4"};

constexpr char kFewBlockEac3[] = "eac3 -b:a 1500k";
const std::vector<std::string> kMp4Audios = {
    "aac", "libmp3lame", "ac3", "eac3", "libopus", "alac", kFewBlockEac3};
// ffmpeg writes the first into FLV only below normal compliance, the second
// not at all.
constexpr char kStrictMpeg4[] = "mpeg4 -strict -1";
constexpr char kPcmAt48k[] = "pcm_s16le -ar 48000";
const std::vector<std::string> kProgramStreamAudios = {
    "mp2", "libmp3lame", "ac3", "pcm_s16be", "pcm_dvd"};
const std::vector<std::string> kAsfAudios = {
    "wmav2", "wmav1", "libmp3lame", "pcm_s16le", "adpcm_ms", "ac3"};
const std::vector<std::string> kLpcm = {"pcm_s16be", "pcm_dvd"};

const std::vector<std::string> kMovOutsideCodecList = {
    "msmpeg4v2", "flv", "wmv1", "wmv2", "libtheora"};
const std::vector<std::string> kMatroskaOutsideCodecList = {
    "msmpeg4v2", "h263", "flv", "wmv1", "wmv2"};
// The program-stream writer stores no MPEG-4 part 2 video.
const std::vector<std::string> kNotInProgramStreams = {"mpeg4"};

INSTANTIATE_TEST_SUITE_P(
    Containers, CodecTableTest,
    ::testing::Values(
        // E-AC-3 at this rate has three blocks a frame, which the muxer
        // joins in pairs.
        Row{".mp4",
            "",
            kMp4Videos,
            kMp4Audios,
            {},
            {"libaom-av1", kFewBlockEac3}},
        // The muxer's own codec list, which the run follows, leaves out
        // video that ffmpeg writes into MOV all the same.
        Row{".mov",
            "",
            kMovVideos,
            {"aac", "pcm_s16le", "alac", "adpcm_ima_qt", "libmp3lame", "ac3",
             "pcm_s16be"},
            kMovOutsideCodecList,
            {}},
        // The whole-payload scramble hides the AC-3 frame headers.
        Row{".m4v",
            "",
            {"libx264", "mpeg4"},
            {"aac", "alac", "ac3"},
            {},
            {"ac3"}},
        // The whole-payload scramble changes an AMR frame's type byte, which
        // the 3GP muxer reads to count frames.
        Row{".3gp",
            "",
            {"libx264", "mpeg4", "h263"},
            {"aac", kAmrNb},
            {},
            {kAmrNb}},
        Row{".3gpp",
            "3gp",
            {"libx264", "mpeg4", "h263"},
            {"aac", kAmrNb},
            {},
            {kAmrNb}},
        // A .dat is a Video CD's program stream, written as MP4.
        Row{".dat",
            "mpeg",
            kProgramStreamVideos,
            {"mp2", "ac3", "libmp3lame"},
            {},
            {"libx264"}},
        // The same name over a transport stream: its AAC loses its ADTS
        // headers before the scramble, as the MP4 muxer needs.
        Row{".dat",
            "mpegts",
            {"mpeg2video", "libx264"},
            {"mp2", "aac"},
            {},
            {"libx264"}},
        // An FLV writer takes the same AAC only without its headers.
        Row{".flv", "mpegts", {"libx264"}, {"aac"}, {}, {}},
        // At normal compliance the Matroska muxer takes only codecs of its
        // own list, not the Windows ones ffmpeg writes through VFW.
        Row{".mkv",
            "",
            kMatroskaVideos,
            {"libopus", "libvorbis", "flac", "aac", "ac3", "eac3", "libmp3lame",
             "pcm_s16le", "mp2", "wavpack"},
            kMatroskaOutsideCodecList,
            {"libaom-av1", "wavpack"}},
        // RealVideo in RealMedia, and other content under the same name.
        Row{".rmvb", "rm", {"rv10", "rv20"}, {"ac3"}, {}, {}},
        Row{".rmvb",
            "matroska",
            {"libx264", "libvpx-vp9"},
            {"aac", "libopus"},
            {},
            {}},
        Row{".avi",
            "",
            kAviVideos,
            {"libmp3lame", "pcm_s16le", "adpcm_ms", "ac3", "mp2",
             "adpcm_ima_wav"},
            {},
            {}},
        Row{".wmv", "asf", kAsfVideos, kAsfAudios, {}, {}},
        Row{".asf", "", kAsfVideos, kAsfAudios, {}, {}},
        // FLV takes no MPEG-4 part 2 video at normal compliance.
        Row{".flv",
            "",
            {"libx264", "flv", kStrictMpeg4},
            {"libmp3lame", "aac", "adpcm_swf", "nellymoser", "pcm_s16le"},
            {kStrictMpeg4},
            {}},
        // Other content under that name: FLV names no audio rate but a few.
        Row{".flv",
            "matroska",
            {"libx264"},
            {"libmp3lame", kPcmAt48k},
            {},
            {kPcmAt48k}},
        // LPCM (read back as DVD LPCM) loses its first bytes to the muxer.
        Row{".mpeg", "", kProgramStreamVideos, kProgramStreamAudios,
            kNotInProgramStreams, kLpcm},
        Row{".mpg", "mpeg", kProgramStreamVideos, kProgramStreamAudios,
            kNotInProgramStreams, kLpcm},
        Row{".vob",
            "",
            {"mpeg2video", "mpeg1video", "libx264"},
            {"ac3", "mp2", "pcm_dvd"},
            {},
            kLpcm}),
    [](const ::testing::TestParamInfo<Row>& info) {
      return std::string(info.param.extension + 1) +
             (*info.param.format != 0 ? std::string("_") + info.param.format
                                      : std::string());
    });

}  // namespace
}  // namespace tessor::testing

// Files whose remux used to pass while its output no longer deciphered
// back: the muxer filtered, merged or rewrote the enciphered payloads. Each
// now round-trips or is refused before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fidelity_outcome.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

constexpr char kVideo[] =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 ";
constexpr char kVideoAndTone[] =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
    "-f lavfi -i sine=frequency=440:duration=1 ";
// Alternate reference frames are hidden frames that libvpx packs into
// superframes with the next shown one.
constexpr char kVp9AltRef[] =
    "-c:v libvpx-vp9 -b:v 200k -auto-alt-ref 1 -lag-in-frames 25 "
    "-passlogfile @/vp9 ";

// One ffmpeg call; '@' in the arguments stands for the scratch directory.
struct Step {
  std::string arguments;
  std::string output;
};

struct FixtureCase {
  const char* name;
  std::vector<Step> steps;  // the last step's output is the input
  Outcome expected;
  const char* text;  // the refusal's text
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

std::string InScratch(std::string text, const std::string& dir) {
  for (size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + dir.size())) {
    text.replace(at, 1, dir);
  }
  return text;
}

class PayloadFidelityTest : public ScratchDir,
                            public ::testing::WithParamInterface<FixtureCase> {
};

TEST_P(PayloadFidelityTest, RoundTripsOrIsRefusedBeforeWriting) {
  const FixtureCase& c = GetParam();
  std::string input;
  for (const Step& step : c.steps) {
    input = InScratch(step.output, Dir());
    ASSERT_TRUE(RunFfmpeg(InScratch(step.arguments, Dir()), input));
  }
  const std::string extension = input.substr(input.rfind('.'));
  const RunOutcome run = EncryptCopy(input, Path("run"), extension);
  EXPECT_EQ(run.outcome, c.expected)
      << OutcomeName(run.outcome) << ", code " << run.code << ": " << run.text;
  if (c.expected == Outcome::kRefused) EXPECT_EQ(run.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PayloadFidelityTest,
    ::testing::Values(
        // The Matroska muxer's own superframe filter used to merge the
        // enciphered packets (a hidden frame waits for the next one).
        FixtureCase{
            "vp9_superframes",
            {{std::string(kVideo) + kVp9AltRef + "-pass 1 -f null",
              "/dev/null"},
             {std::string(kVideo) + kVp9AltRef + "-pass 2 -fflags -autobsf",
              "@/vp9.mkv"}},
            Outcome::kRoundTrip},
        FixtureCase{"vp9_split_superframes",
                    {{std::string(kVideo) + kVp9AltRef + "-pass 1 -f null",
                      "/dev/null"},
                     {std::string(kVideo) + kVp9AltRef +
                          "-pass 2 -fflags -autobsf "
                          "-bsf:v vp9_superframe_split",
                      "@/vp9.mkv"}},
                    Outcome::kRoundTrip},
        FixtureCase{"av1_mp4",
                    {{std::string(kVideoAndTone) +
                          "-c:v libaom-av1 -cpu-used 8 -c:a aac",
                      "@/av1.mp4"}},
                    Outcome::kRefused,
                    "视频流 0 (av1) 不能加密写入 mp4 容器：该容器会解析并改写"
                    "AV1数据"},
        FixtureCase{"av1_mkv",
                    {{std::string(kVideoAndTone) +
                          "-c:v libaom-av1 -cpu-used 8 -c:a aac",
                      "@/av1.mp4"},
                     {"-i @/av1.mp4 -c copy", "@/av1.mkv"}},
                    Outcome::kRefused,
                    "视频流 0 (av1) 不能加密写入 matroska 容器：该容器会解析并"
                    "改写AV1数据"},
        // Program and transport streams carry H.264/HEVC with start codes.
        FixtureCase{
            "h264_program_stream_dat",
            {{std::string(kVideoAndTone) + "-c:v libx264 -c:a mp2 -f vob",
              "@/h264.dat"}},
            Outcome::kRefused,
            "视频流 0 (h264) 为起始码格式，不能加密写入 mp4 容器：该容器"
            "会把起始码改写为长度前缀"},
        FixtureCase{
            "hevc_transport_stream_dat",
            {{std::string(kVideoAndTone) +
                  "-c:v libx265 -x265-params log-level=none "
                  "-c:a aac -f mpegts",
              "@/hevc.dat"}},
            Outcome::kRefused,
            "视频流 0 (hevc) 为起始码格式，不能加密写入 mp4 容器：该容器"
            "会把起始码改写为长度前缀"},
        FixtureCase{"hevc_transport_stream_mkv",
                    {{std::string(kVideoAndTone) +
                          "-c:v libx265 -x265-params log-level=none "
                          "-c:a aac -f mpegts",
                      "@/hevc.mkv"}},
                    Outcome::kRefused,
                    "视频流 0 (hevc) 为起始码格式，不能加密写入 matroska 容器："
                    "该容器会把起始码改写为长度前缀"},
        FixtureCase{
            "h264_transport_stream_mkv",
            {{std::string(kVideoAndTone) + "-c:v libx264 -c:a aac -f mpegts",
              "@/h264.mkv"}},
            Outcome::kRefused,
            "视频流 0 (h264) 为起始码格式，不能加密写入 matroska 容器："
            "该容器会把起始码改写为长度前缀"},
        // The MP4 muxer used to drop every AC-3 packet whose scrambled
        // header it could not parse, and the run passed without audio.
        FixtureCase{"ac3_whole_scramble_m4v",
                    {{std::string(kVideoAndTone) + "-c:v libx264 -c:a ac3",
                      "@/ac3.m4v"}},
                    Outcome::kRefused,
                    "音频流 1 (ac3) 不能加密写入 ipod 容器："
                    "该容器会读取帧头并丢弃无法解析的数据包"},
        // The program-stream muxer replaces each DVD LPCM packet's first
        // bytes, which were scrambled.
        FixtureCase{
            "dvd_lpcm_mpg",
            {{std::string(kVideoAndTone) + "-c:v mpeg1video -c:a pcm_dvd",
              "@/lpcm.mpg"}},
            Outcome::kRefused,
            "音频流 1 (pcm_dvd) 不能加密写入 mpeg 容器："
            "该容器会改写每个数据包的前3个字节"}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tessor::testing

// Every supported extension end to end: the run succeeds, the output has its
// final name and the container FFmpeg chose, and undoing the cipher and the
// scramble on the output's payloads gives back every input packet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

constexpr char kPassword[] = "往返password";
constexpr char kSources[] =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
    "-f lavfi -i sine=frequency=440:duration=1 ";

struct RoundTripCase {
  const char* extension;
  const char* encoding;  // ffmpeg arguments after the two sources
  const char* demuxer;   // the output's container, as FFmpeg reads it back
  const char* brand;     // its major brand, for the MP4 family
  unsigned chapters = 0;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.extension; }

// What the container says of itself, apart from its packets.
struct ContainerFacts {
  std::string demuxer;
  std::string brand;
  unsigned chapters = 0;
};

ContainerFacts ReadContainer(const std::string& path) {
  ContainerFacts facts;
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return facts;
  }
  const InputContextPtr context(raw);
  facts.demuxer = raw->iformat->name;
  const AVDictionaryEntry* brand =
      av_dict_get(raw->metadata, "major_brand", nullptr, 0);
  if (brand != nullptr) facts.brand = brand->value;
  facts.chapters = raw->nb_chapters;
  return facts;
}

class RoundTripTest : public ScratchDir,
                      public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  std::string MakeInput() {
    const RoundTripCase& c = GetParam();
    const std::string input = Path(std::string("clip") + c.extension);
    std::string arguments = kSources;
    if (std::string(c.extension) == ".mkv") {
      WriteFile(Path("subs.srt"),
                "1\n00:00:00,000 --> 00:00:00,500\nfirst\n\n"
                "2\n00:00:00,500 --> 00:00:01,000\nsecond\n");
      WriteFile(Path("chapters.txt"),
                ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\n"
                "title=one\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\n"
                "title=two\n");
      arguments += "-i '" + Path("subs.srt") + "' -i '" + Path("chapters.txt") +
                   "' -map 0 -map 1 -map 2 -map_chapters 3 ";
    }
    EXPECT_TRUE(RunFfmpeg(arguments + c.encoding, input));
    return input;
  }
};

TEST_P(RoundTripTest, PayloadsComeBackByteForByte) {
  const RoundTripCase& c = GetParam();
  const std::string input = MakeInput();
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));

  const tagEncryptParams params = EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());

  const std::string finalPath =
      outputDir + kPathSeparator + FinalName("clip", c.extension);
  EXPECT_EQ(Utf8(GetFinalOuptPath()), finalPath);
  ASSERT_TRUE(Exists(finalPath));

  const ContainerFacts before = ReadContainer(input);
  const ContainerFacts after = ReadContainer(finalPath);
  EXPECT_EQ(after.demuxer, c.demuxer);
  EXPECT_EQ(after.brand, c.brand);
  EXPECT_EQ(before.chapters, c.chapters);
  EXPECT_EQ(after.chapters, c.chapters);

  EXPECT_TRUE(PayloadsRoundTrip(input, finalPath, kPassword,
                                InputHolds::kEveryStreamWithVideoAndAudio));
}

constexpr char kMp4Family[] = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr char kMatroska[] = "matroska,webm";

INSTANTIATE_TEST_SUITE_P(
    Extensions, RoundTripTest,
    ::testing::Values(
        RoundTripCase{".mp4", "", kMp4Family, "isom"},
        RoundTripCase{".m4v", "", kMp4Family, "M4V "},
        RoundTripCase{".mov", "", kMp4Family, "qt  "},
        RoundTripCase{".3gp", "-c:v mpeg4 -c:a aac", kMp4Family, "3gp4"},
        RoundTripCase{".3gpp", "-c:v mpeg4 -c:a aac -f 3gp", kMp4Family,
                      "3gp4"},
        RoundTripCase{".dat", "-f mpeg", kMp4Family, "isom"},
        RoundTripCase{".mkv", "-c:s srt", kMatroska, "", 2},
        // Content other than RealVideo under a RealMedia name becomes
        // Matroska.
        RoundTripCase{".rmvb", "-f matroska", kMatroska, ""},
        RoundTripCase{".avi", "", "avi", ""},
        RoundTripCase{".flv", "", "flv", ""},
        RoundTripCase{".wmv", "", "asf", ""},
        RoundTripCase{".asf", "", "asf", ""},
        RoundTripCase{".mpeg", "", "mpeg", ""},
        RoundTripCase{".mpg", "-c:v mpeg2video", "mpeg", ""},
        RoundTripCase{".vob", "-c:v mpeg2video -c:a ac3 -f vob", "mpeg", ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.extension + 1);
    });

// Valid files that FFmpeg's own stream copy remuxes, but whose timestamps
// or codecs the writer takes only with the run's help.
struct CopyCase {
  const char* name;
  const char* extension;
  std::string arguments;  // ffmpeg's arguments before the output name
  bool rewound = false;   // the last cluster's timestamps jump back to 0
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// Matroska block times count from their cluster's timestamp: zeroing the
// last cluster's makes its packets jump back. Needs a file without CRCs.
bool RewindLastCluster(const std::string& path) {
  std::string bytes = ReadFile(path);
  const size_t cluster = bytes.rfind("\x1f\x43\xb6\x75");
  if (cluster == std::string::npos) return false;
  size_t at = cluster + 4;
  const auto sizeByte = static_cast<unsigned char>(bytes[at]);
  int sizeLength = 1;
  while (sizeLength < 8 && !(sizeByte & (0x80 >> (sizeLength - 1)))) {
    ++sizeLength;
  }
  at += sizeLength;
  if (at + 2 > bytes.size() || bytes[at] != '\xe7') return false;
  const size_t valueLength = static_cast<unsigned char>(bytes[at + 1]) & 0x7f;
  if (at + 2 + valueLength > bytes.size()) return false;
  bytes.replace(at + 2, valueLength, valueLength, '\0');
  WriteFile(path, bytes);
  return true;
}

class CopyTest : public ScratchDir,
                 public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, PayloadsComeBackByteForByte) {
  const CopyCase& c = GetParam();
  const std::string input = Path(std::string("clip") + c.extension);
  ASSERT_TRUE(RunFfmpeg(c.arguments, input));
  if (c.rewound) ASSERT_TRUE(RewindLastCluster(input));
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));

  const tagEncryptParams params = EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());
  EXPECT_TRUE(PayloadsRoundTrip(
      input, outputDir + kPathSeparator + FinalName("clip", c.extension),
      kPassword, InputHolds::kEveryStreamWithVideoAndAudio));
}

constexpr char kFiveBFrames[] =
    "-f lavfi -i testsrc=rate=25 -f lavfi -i sine=duration=0.2 -frames:v 5 "
    "-c:v libx264 -bf 2 -movflags negative_cts_offsets";

// A cover picture after the video and the tone.
constexpr char kWithCover[] =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
    "-f lavfi -i sine=duration=1 "
    "-f lavfi -i testsrc=size=64x64:rate=1:duration=1 "
    "-map 0 -map 1 -map 2 -c:v:0 libx264 -c:a aac -c:v:1 mjpeg "
    "-disposition:v:1 attached_pic";

constexpr char kRealMedia[] =
    "-f lavfi -i testsrc=size=176x144:rate=25:duration=1 "
    "-f lavfi -i sine=duration=1 -f rm -c:a ac3 ";

INSTANTIATE_TEST_SUITE_P(
    ValidFiles, CopyTest,
    ::testing::Values(
        // The AVI audio time base is coarser than one ADPCM block.
        CopyCase{"adpcm_avi", ".avi",
                 "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                 "-f lavfi -i sine=duration=1 -c:v msmpeg4v2 -c:a adpcm_ms"},
        // The reader gives B-frames a DTS above their PTS.
        CopyCase{"bframes_mov", ".mov", kFiveBFrames},
        CopyCase{"rewound_mkv", ".mkv",
                 "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                 "-f lavfi -i sine=duration=1 -c:v libx264 -g 5 "
                 "-cluster_time_limit 200 -write_crc32 0",
                 true},
        // Their sample descriptions come from their first packet.
        CopyCase{"ac3_mp4", ".mp4", std::string(kSources) + "-c:a ac3"},
        CopyCase{"eac3_mp4", ".mp4", std::string(kSources) + "-c:a eac3"},
        // The cover is stored once the movie header waits for the first
        // fragment; the round trip compares its bytes.
        CopyCase{"cover_mp4", ".mp4", kWithCover},
        // RealVideo 1.0 and 2.0 stay RealMedia.
        CopyCase{"rv10_rmvb", ".rmvb", kRealMedia + std::string("-c:v rv10")},
        CopyCase{"rv20_rmvb", ".rmvb", kRealMedia + std::string("-c:v rv20")}),
    [](const ::testing::TestParamInfo<CopyCase>& info) {
      return std::string(info.param.name);
    });

// FFmpeg's MOV writer has no place for a cover: the run leaves it out, as a
// stream that the output cannot hold, and writes the rest.
class CoverArtTest : public ScratchDir {};

TEST_F(CoverArtTest, IsLeftOutOfMov) {
  const std::string input = Path("clip.mov");
  ASSERT_TRUE(RunFfmpeg(std::string(kWithCover) + " -f mp4", input));
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));

  const tagEncryptParams params = EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());
  AVFormatContext* raw = nullptr;
  const std::string finalPath =
      outputDir + kPathSeparator + FinalName("clip", ".mov");
  ASSERT_EQ(OpenLocalInput(&raw, finalPath, nullptr), 0);
  const InputContextPtr output(raw);
  ASSERT_EQ(raw->nb_streams, 2u);
  EXPECT_EQ(raw->streams[0]->codecpar->codec_id, AV_CODEC_ID_H264);
  EXPECT_EQ(raw->streams[1]->codecpar->codec_id, AV_CODEC_ID_AAC);
}

}  // namespace
}  // namespace tessor::testing

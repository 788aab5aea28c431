// A run asked to delete its source does so only when the output holds all
// of it; otherwise it keeps the source, succeeds and says what the output
// lacks. Attachments travel into Matroska byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
#include "source_coverage.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor {
namespace {

constexpr char kPassword[] = "whole";
constexpr char kFontBytes[] = "not a real font\x01\x02\x03";
constexpr char kFontMime[] = "application/x-truetype-font";
constexpr char kSubtitles[] =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\nStyle: Default,Fixture Sans,20\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Text\n"
    "Dialogue: 0,0:00:00.00,0:00:00.80,Default,Hello\n";
constexpr char kChapters[] =
    ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n";

struct Attachment {
  std::string bytes, filename, mimetype;
};

std::string Metadata(const AVStream& stream, const char* key) {
  const AVDictionaryEntry* entry =
      av_dict_get(stream.metadata, key, nullptr, 0);
  return entry != nullptr ? entry->value : "";
}

// The attachments of a file, read independently of the run.
std::vector<Attachment> AttachmentsOf(const std::string& path) {
  std::vector<Attachment> found;
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return found;
  const InputContextPtr context(raw);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream& stream = *raw->streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT) continue;
    found.push_back(
        {std::string(reinterpret_cast<const char*>(stream.codecpar->extradata),
                     stream.codecpar->extradata_size),
         Metadata(stream, "filename"), Metadata(stream, "mimetype")});
  }
  return found;
}

unsigned ChaptersOf(const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return 0;
  const InputContextPtr context(raw);
  return raw->nb_chapters;
}

struct Case {
  const char* what;
  const char* input;        // its name; the content is as the arguments make it
  std::string arguments;    // of ffmpeg, without the output
  const char* leftOut;      // the streams the notice names; null: all carried
  std::vector<int> absent;  // input streams with packets the output lacks
};

class SourceCoverage : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    outputDir_ = Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(outputDir_));
    ASSERT_TRUE(std::filesystem::create_directory(Path("kept")));
    testing::WriteFile(Path("font.ttf"), kFontBytes);
    testing::WriteFile(Path("cues.ass"), kSubtitles);
    testing::WriteFile(Path("chapters.txt"), kChapters);
    testing::WriteFile(Path("track.bin"), std::string(3000, '\x5a'));
  }

  std::string Video() const {
    return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 ";
  }
  std::string Font() const {
    return " -attach '" + Path("font.ttf") +
           "' -metadata:s:t mimetype=" + kFontMime;
  }

  std::string outputDir_;
  std::vector<testing::ProgressReport> reports_;
};

TEST_F(SourceCoverage, TheSourceGoesOnlyWhenTheOutputHoldsAllOfIt) {
  const Case cases[] = {
      {"audio the output's codec query refuses",
       "clip.mkv",
       Video() + "-f lavfi -i sine=duration=1 -c:v libx264 -c:a adpcm_ms "
                 "-f matroska",
       "音频流 1 (adpcm_ms)",
       {1}},
      // The probe reads 5 MB at most: audio that starts behind them is a
      // stream the reader makes after the stream map was made.
      {"audio that starts after the probe",
       "late.flv",
       "-f lavfi -i testsrc2=size=320x240:rate=25:duration=24 -itsoffset 21 "
       "-f lavfi -i sine=f=900:d=3:sample_rate=44100 -map 0:v -map 1:a "
       "-c:v flv -b:v 2000k -c:a libmp3lame -f flv",
       "音频流 1 (mp3)",
       {1}},
      // The probe of so small a file reaches the audio.
      {"audio that starts late",
       "clip.flv",
       "-f lavfi -i testsrc2=size=64x48:rate=10:duration=8 -itsoffset 6 "
       "-f lavfi -i sine=f=900:d=2:sample_rate=44100 -map 0:v -map 1:a "
       "-c:v flv -b:v 20k -c:a libmp3lame -f flv",
       nullptr,
       {}},
      {"subtitles with their font",
       "clip.mkv",
       Video() + "-i '" + Path("cues.ass") + "' -c:v libx264 -c:s copy" +
           Font() + " -f matroska",
       nullptr,
       {}},
      {"a font and audio an MP4 cannot hold",
       "clip.mp4",
       Video() + "-f lavfi -i sine=duration=1 -c:v libx264 -c:a adpcm_ms" +
           Font() + " -f matroska",
       "音频流 1 (adpcm_ms)、附件流 2 (ttf)",
       {1}},
      {"a timecode the MOV writer makes again",
       "clip.mov",
       Video() + "-c:v libx264 -timecode 01:00:00:00 -f mov",
       nullptr,
       {}},
      {"chapters, which an MP4 keeps in a text track",
       "clip.mp4",
       Video() + "-i '" + Path("chapters.txt") +
           "' -map 0 -map_chapters 1 -c:v libx264 -f mp4",
       nullptr,
       {}},
      {"a data track a program stream cannot hold",
       "clip.mpg",
       Video() + "-f data -i '" + Path("track.bin") +
           "' -map 0 -map 1 -c:v libx264 -c:d copy -f mpegts",
       "数据流 1 (bin_data)",
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Path(c.input);
    const std::string kept = Path("kept") + kPathSeparator + c.input;
    ASSERT_TRUE(testing::RunFfmpeg(c.arguments, input));
    testing::WriteFile(kept, testing::ReadFile(input));
    const std::vector<Attachment> attachments = AttachmentsOf(input);
    const unsigned chapters = ChaptersOf(input);
    ASSERT_EQ(attachments.empty(),
              c.arguments.find("-attach") == std::string::npos);
    reports_.clear();
    tagEncryptParams params = testing::EncryptRequest(
        input, outputDir_, kPassword, /*deleteSourceFile=*/true);
    params.progressCallback = testing::CollectProgress;
    params.userData = &reports_;
    CVideoProcessor processor;
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0)
        << testing::Utf8(processor.GetLastError());

    const std::string output =
        testing::Utf8(processor.GetFinalOuptPath().c_str());
    EXPECT_EQ(testing::Exists(input), c.leftOut != nullptr);
    if (c.leftOut == nullptr) {
      EXPECT_EQ(testing::Utf8(processor.GetLastError()), "");
    } else {
      const std::string notice = std::string("输出未包含源文件的全部内容（") +
                                 c.leftOut + " 未写入），已保留源文件";
      EXPECT_EQ(testing::Utf8(processor.GetLastError()), notice);
      ASSERT_FALSE(reports_.empty());
      EXPECT_EQ(reports_.back().message, notice);
      EXPECT_TRUE(testing::ReadFile(input) == testing::ReadFile(kept));
    }
    EXPECT_TRUE(testing::PayloadsRoundTrip(kept, output, kPassword,
                                           testing::InputHolds::kWhatIsReadable,
                                           c.absent));
    EXPECT_EQ(ChaptersOf(output), chapters);
    if (std::string(c.input) == "clip.mkv") {
      const std::vector<Attachment> carried = AttachmentsOf(output);
      ASSERT_EQ(carried.size(), attachments.size());
      for (size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(carried[i].bytes, attachments[i].bytes);
        EXPECT_EQ(carried[i].filename, attachments[i].filename);
        EXPECT_EQ(carried[i].mimetype, attachments[i].mimetype);
      }
    }
    std::filesystem::remove(std::filesystem::u8path(output));
  }
}

using OutputPtr = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

// A reader may make a stream after the probe, when the stream map is
// already made: its packets are read although no output stream takes them.
TEST(StreamsLeftOut, NamesStreamsReadWithoutAnOutputStream) {
  const InputContextPtr input(avformat_alloc_context());
  ASSERT_NE(input, nullptr);
  const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                               AVMEDIA_TYPE_SUBTITLE, AVMEDIA_TYPE_DATA};
  const AVCodecID codecs[] = {AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3,
                              AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_DVD_NAV};
  for (size_t i = 0; i < 4; ++i) {
    AVStream* stream = avformat_new_stream(input.get(), nullptr);
    ASSERT_NE(stream, nullptr);
    stream->codecpar->codec_type = types[i];
    stream->codecpar->codec_id = codecs[i];
  }
  AVFormatContext* raw = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&raw, nullptr, "flv", nullptr), 0);
  const OutputPtr output(raw, avformat_free_context);
  // The map was made when the input had its video stream only.
  const std::vector<int> map = {0};
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 0, 0, 0}), u"");
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 384, 0, 0}),
            u"音频流 1 (mp3)");
  // A DVD's navigation packets serve only its menus.
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 384, 12, 40}),
            u"音频流 1 (mp3)、字幕流 2 (dvd_subtitle)");
}

// An output of muxer with a video stream whose timecode is kept.
OutputPtr OutputWithTimecode(const char* muxer, const char* timecode) {
  AVFormatContext* raw = nullptr;
  EXPECT_GE(avformat_alloc_output_context2(&raw, nullptr, muxer, nullptr), 0);
  OutputPtr output(raw, avformat_free_context);
  AVStream* video = avformat_new_stream(raw, nullptr);
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_H264;
  video->avg_frame_rate = {25, 1};
  av_dict_set(&video->metadata, "timecode", timecode, 0);
  return output;
}

// The MOV and MP4 writers make a timecode track from the video's timecode.
TEST(StreamsLeftOut, ATimecodeTrackIsHeldWhereTheMuxerMakesItAgain) {
  const InputContextPtr input(avformat_alloc_context());
  ASSERT_NE(input, nullptr);
  AVStream* video = avformat_new_stream(input.get(), nullptr);
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_H264;
  AVStream* timecode = avformat_new_stream(input.get(), nullptr);
  timecode->codecpar->codec_type = AVMEDIA_TYPE_DATA;
  timecode->codecpar->codec_tag = MKTAG('t', 'm', 'c', 'd');
  av_dict_set(&timecode->metadata, "timecode", "01:00:00:00", 0);
  const std::vector<int> map = {0, -1};
  const std::vector<int64_t> read = {25, 1};
  const struct {
    const char* muxer;
    const char* kept;
    const char16_t* leftOut;
  } cases[] = {
      {"mov", "01:00:00:00", u""},
      {"mp4", "01:00:00:00", u""},
      {"mov", "02:00:00:00", u"数据流 1 (none)"},
      {"mov", "not a timecode", u"数据流 1 (none)"},
      {"matroska", "01:00:00:00", u"数据流 1 (none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.muxer) + " " + c.kept);
    const OutputPtr output = OutputWithTimecode(c.muxer, c.kept);
    EXPECT_EQ(StreamsLeftOut(*input, *output, map, read), c.leftOut);
  }
}

}  // namespace
}  // namespace tessor

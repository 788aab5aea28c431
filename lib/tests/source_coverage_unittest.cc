// A run asked to delete its source does so only when the output holds all
// of it; otherwise it keeps the source, succeeds and says what the output
// lacks. Attachments travel into Matroska byte for byte, chapters into the
// containers that store them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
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
// Not a real font. The test only checks that these bytes reach the output's attachment unchanged,
// so any content will do.
constexpr char kFontBytes[] = "not a real font\x01\x02\x03";
constexpr char kFontMime[] = "application/x-truetype-font";
// An ASS script whose style names a font, which is why the "subtitles with their font" case
// attaches one.
constexpr char kSubtitles[] =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize\nStyle: Default,Fixture Sans,20\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Text\n"
    "Dialogue: 0,0:00:00.00,0:00:00.80,Default,Hello\n";
// Three chapters that cover 0 to 1000 ms of the one-second video. The cases whose output cannot
// store chapters expect the notice "3 个章节" for them.
constexpr char kChapters[] =
    ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=300\ntitle=One\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=300\nEND=700\ntitle=Two\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=700\nEND=1000\ntitle=Three\n";

// The bytes come from the stream's extradata, where FFmpeg's readers keep an attachment's content.
struct Attachment {
  std::string bytes, filename, mimetype;
};

// Gives an empty string when the key is absent, so two attachments that both lack a filename
// compare equal.
std::string Metadata(const AVStream& stream, const char* key) {
  const AVDictionaryEntry* entry =
      av_dict_get(stream.metadata, key, nullptr, 0);
  return entry != nullptr ? entry->value : "";
}

// The attachments of a file, read independently of the run.
std::vector<Attachment> AttachmentsOf(const std::string& path) {
  std::vector<Attachment> found;
  AVFormatContext* raw = nullptr;
  // A file that will not open gives no attachments. The size check later catches this only when
  // the source had some.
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

// Times are in milliseconds, so chapters read in different time bases compare equal once rescaled.
struct Chapter {
  int64_t startMs, endMs;
  std::string title;

  bool operator==(const Chapter& other) const {
    return startMs == other.startMs && endMs == other.endMs &&
           title == other.title;
  }
};

// Lets gtest print both vectors when a chapter comparison fails.
std::ostream& operator<<(std::ostream& os, const Chapter& c) {
  return os << c.startMs << "-" << c.endMs << " " << c.title;
}

// The chapters of a file as a player's FFmpeg reads them (with the ends it
// fills in), to the millisecond.
std::vector<Chapter> ChaptersOf(const std::string& path) {
  std::vector<Chapter> found;
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return found;
  const InputContextPtr context(raw);
  // Stream info is read first, because that is where FFmpeg fills in missing chapter ends from the
  // file's duration.
  if (avformat_find_stream_info(raw, nullptr) < 0) return found;
  for (unsigned i = 0; i < raw->nb_chapters; ++i) {
    const AVChapter& chapter = *raw->chapters[i];
    const AVDictionaryEntry* title =
        av_dict_get(chapter.metadata, "title", nullptr, 0);
    // av_rescale_q rounds to the nearest value. For example, 3,000,000 in 100 ns units becomes 300
    // ms.
    found.push_back({av_rescale_q(chapter.start, chapter.time_base, {1, 1000}),
                     av_rescale_q(chapter.end, chapter.time_base, {1, 1000}),
                     title != nullptr ? title->value : ""});
  }
  return found;
}

// One source file, how ffmpeg builds it, and what the run must report and carry over.
struct Case {
  const char* what;
  // Several inputs hold Matroska content under another extension. This lets chapters, fonts or odd
  // codecs be in the source that the named container could not hold.
  const char* input;        // its name; the content is as the arguments make it
  std::string arguments;    // of ffmpeg, without the output
  const char* leftOut;      // what the notice names; null: all carried
  // Passed to PayloadsRoundTrip so that packets of these streams are not looked for in the output.
  std::vector<int> absent;  // input streams with packets the output lacks
  // When false, the output must read back with no chapters at all.
  bool storesChapters = true;  // the output's container
};

class SourceCoverage : public testing::ScratchDir {
 protected:
  // Each case reads these fixture files, so they are written once per test before any case runs.
  void SetUp() override {
    ScratchDir::SetUp();
    outputDir_ = Path("out");
    // The run is given this directory as its output location, so it must exist beforehand.
    ASSERT_TRUE(std::filesystem::create_directory(outputDir_));
    // Holds a copy of each source, because the run may delete the original.
    ASSERT_TRUE(std::filesystem::create_directory(Path("kept")));
    testing::WriteFile(Path("font.ttf"), kFontBytes);
    testing::WriteFile(Path("cues.ass"), kSubtitles);
    testing::WriteFile(Path("chapters.txt"), kChapters);
    // 3000 bytes that the mpegts case reads with -f data as a data stream.
    testing::WriteFile(Path("track.bin"), std::string(3000, '\x5a'));
  }

  // One second at 25 fps, so 25 frames.
  std::string Video() const {
    return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 ";
  }
  // Matroska's writer needs a mimetype on each attachment, which is why the -metadata:s:t option
  // is added.
  std::string Font() const {
    return " -attach '" + Path("font.ttf") +
           "' -metadata:s:t mimetype=" + kFontMime;
  }
  // Video() with the three chapters.
  std::string VideoWithChapters() const {
    // -map 0 keeps only the video; input 1 supplies nothing but the chapters.
    return Video() + "-i '" + Path("chapters.txt") +
           "' -map 0 -map_chapters 1 ";
  }

  std::string outputDir_;
  // CollectProgress fills this through userData, and it is cleared before each case.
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
       VideoWithChapters() + "-c:v libx264 -f mp4",
       nullptr,
       {}},
      {"chapters in Matroska",
       "clip.mkv",
       VideoWithChapters() + "-c:v libx264 -f matroska",
       nullptr,
       {}},
      {"chapters, which a MOV keeps in a text track",
       "clip.mov",
       VideoWithChapters() + "-c:v libx264 -f matroska",
       nullptr,
       {}},
      // ASF markers store starts alone: FFmpeg's reader makes each end the
      // next start, the last the end of the file.
      {"chapters as ASF markers",
       "clip.asf",
       VideoWithChapters() + "-c:v libx264 -f matroska",
       nullptr,
       {}},
      {"chapters as WMV markers",
       "clip.wmv",
       VideoWithChapters() + "-c:v libx264 -f matroska",
       nullptr,
       {}},
      {"chapters an AVI cannot hold",
       "clip.avi",
       VideoWithChapters() + "-c:v mpeg4 -f matroska",
       "3 个章节",
       {},
       false},
      {"chapters an FLV cannot hold",
       "clip.flv",
       VideoWithChapters() + "-c:v libx264 -f matroska",
       "3 个章节",
       {},
       false},
      {"chapters a program stream cannot hold",
       "clip.mpg",
       VideoWithChapters() + "-c:v mpeg2video -f matroska",
       "3 个章节",
       {},
       false},
      {"audio and chapters an FLV cannot hold",
       "clip.flv",
       Video() + "-f lavfi -i sine=duration=1 -i '" + Path("chapters.txt") +
           "' -map 0 -map 1 -map_chapters 2 -c:v libx264 -c:a adpcm_ms "
           "-f matroska",
       "音频流 1 (adpcm_ms)、3 个章节",
       {1},
       false},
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
    // The copy is taken before the run, since the run may delete the input.
    testing::WriteFile(kept, testing::ReadFile(input));
    const std::vector<Attachment> attachments = AttachmentsOf(input);
    const std::vector<Chapter> chapters = ChaptersOf(input);
    // Confirms the fixture really has chapters, or attachments below, exactly when the arguments
    // asked for them. Otherwise the comparisons after the run would pass without testing anything.
    ASSERT_EQ(chapters.empty(),
              c.arguments.find("-map_chapters") == std::string::npos);
    ASSERT_EQ(attachments.empty(),
              c.arguments.find("-attach") == std::string::npos);
    reports_.clear();
    tagEncryptParams params = testing::EncryptRequest(
        input, outputDir_, kPassword, /*deleteSourceFile=*/true);
    params.progressCallback = testing::CollectProgress;
    params.userData = &reports_;
    CVideoProcessor processor;
    // The run reports success even when it leaves content out; only the notice and the kept source
    // tell the difference.
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0)
        << testing::Utf8(processor.GetLastError());

    const std::string output =
        testing::Utf8(processor.GetFinalOuptPath().c_str());
    // The source remains exactly when the case expects something to be named as left out.
    EXPECT_EQ(testing::Exists(input), c.leftOut != nullptr);
    if (c.leftOut == nullptr) {
      EXPECT_EQ(testing::Utf8(processor.GetLastError()), "");
    } else {
      // For the adpcm_ms case this reads 输出未包含源文件的全部内容（音频流 1 (adpcm_ms) 未写入），已保留源文件.
      const std::string notice = std::string("输出未包含源文件的全部内容（") +
                                 c.leftOut + " 未写入），已保留源文件";
      EXPECT_EQ(testing::Utf8(processor.GetLastError()), notice);
      ASSERT_FALSE(reports_.empty());
      // The same notice must also be the last progress report.
      EXPECT_EQ(reports_.back().message, notice);
      // A kept source must be byte for byte what ffmpeg wrote.
      EXPECT_TRUE(testing::ReadFile(input) == testing::ReadFile(kept));
    }
    // The comparison uses the kept copy, because the input may be gone by now.
    EXPECT_TRUE(testing::PayloadsRoundTrip(kept, output, kPassword,
                                           testing::InputHolds::kWhatIsReadable,
                                           c.absent));
    EXPECT_EQ(ChaptersOf(output),
              c.storesChapters ? chapters : std::vector<Chapter>{});
    // Only the .mkv inputs are checked for carried attachments. The MP4-named case instead expects
    // its font to be named in the notice.
    if (std::string(c.input) == "clip.mkv") {
      const std::vector<Attachment> carried = AttachmentsOf(output);
      ASSERT_EQ(carried.size(), attachments.size());
      for (size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(carried[i].bytes, attachments[i].bytes);
        EXPECT_EQ(carried[i].filename, attachments[i].filename);
        EXPECT_EQ(carried[i].mimetype, attachments[i].mimetype);
      }
    }
    // Removes the output so the next case, which may reuse the same input name, starts with an
    // empty output directory.
    std::filesystem::remove(std::filesystem::u8path(output));
  }
}

using OutputPtr = std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)>;

// A reader may make a stream after the probe, when the stream map is
// already made: its packets are read although no output stream takes them.
TEST(StreamsLeftOut, NamesStreamsReadWithoutAnOutputStream) {
  // A context with no file: its streams are built by hand to stand in for what a reader made.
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
  // An output context is released with avformat_free_context, not the input deleter.
  const OutputPtr output(raw, avformat_free_context);
  // The map was made when the input had its video stream only.
  const std::vector<int> map = {0};
  // The last argument counts the packets read from each input stream. Stream 0 is mapped, so its
  // count does not matter. Unmapped streams from which nothing was read are not named.
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 0, 0, 0}), u"");
  // 384 packets read from stream 1, which has no output stream, get the stream named by its type,
  // input index and codec.
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 384, 0, 0}),
            u"音频流 1 (mp3)");
  // A DVD's navigation packets serve only its menus.
  EXPECT_EQ(StreamsLeftOut(*input, *output, map, {0, 384, 12, 40}),
            u"音频流 1 (mp3)、字幕流 2 (dvd_subtitle)");
}

// An output of muxer with a video stream whose timecode is kept.
OutputPtr OutputWithTimecode(const char* muxer, const char* timecode) {
  AVFormatContext* raw = nullptr;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_GE(avformat_alloc_output_context2(&raw, nullptr, muxer, nullptr), 0);
  OutputPtr output(raw, avformat_free_context);
  AVStream* video = avformat_new_stream(raw, nullptr);
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_H264;
  video->avg_frame_rate = {25, 1};
  // This video timecode is what the MOV and MP4 writers build their timecode track from.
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
  // The tmcd tag marks this data stream as a timecode track.
  timecode->codecpar->codec_tag = MKTAG('t', 'm', 'c', 'd');
  av_dict_set(&timecode->metadata, "timecode", "01:00:00:00", 0);
  // The timecode stream has no output stream (-1), yet one of its packets was read.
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

// The source's chapters as its reader gave them, in milliseconds, with the
// end of its content (1.025 s: the last chapter ends before it).
SourceChapters ThreeChapters() {
  // contentEnd is in microseconds: 1,025,000 is 1.025 s, 25 ms past the last chapter's 1000 ms
  // end.
  return {{{{1, 1000}, 0, 300, "One"},
           {{1, 1000}, 300, 700, "Two"},
           {{1, 1000}, 700, 1000, "Three"}},
          1025000};
}

// Each as another reader gives it back: in nanoseconds, or in ASF's 100 ns
// units without ends.
std::vector<ChapterMark> InNanoseconds(const SourceChapters& source) {
  std::vector<ChapterMark> marks = source.marks;
  for (ChapterMark& mark : marks) {
    mark.timeBase = {1, 1000000000};
    // Milliseconds times 1,000,000; for example, 300 becomes 300,000,000 in a 1/1,000,000,000
    // base.
    mark.start *= 1000000;
    mark.end *= 1000000;
  }
  return marks;
}

std::vector<ChapterMark> StartsOnly(const SourceChapters& source) {
  std::vector<ChapterMark> marks = source.marks;
  for (ChapterMark& mark : marks) {
    mark.timeBase = {1, 10000000};
    // Milliseconds times 10,000 in 100 ns units; for example, 700 becomes 7,000,000. The end
    // becomes AV_NOPTS_VALUE.
    mark.start *= 10000;
    mark.end = AV_NOPTS_VALUE;
  }
  return marks;
}

TEST(ChaptersLeftOut, ChaptersAreHeldWhenTheOutputsReaderGivesThemBack) {
  const SourceChapters source = ThreeChapters();
  SourceChapters runsToTheEnd = source;
  // 1,000,000 µs matches the last chapter's 1000 ms end, so ends taken from the next start and the
  // content's end give back every original end.
  runsToTheEnd.contentEnd = 1000000;
  SourceChapters withAGap = runsToTheEnd;
  // The first chapter now ends at 250 while the second starts at 300. Starts alone cannot give
  // this end back.
  withAGap.marks[0].end = 250;
  SourceChapters none;
  none.contentEnd = 1000000;

  std::vector<ChapterMark> titleChanged = InNanoseconds(source);
  titleChanged[1].title = "Zwei";
  std::vector<ChapterMark> lastMissing = InNanoseconds(source);
  lastMissing.pop_back();
  std::vector<ChapterMark> endMoved = source.marks;
  // One tick in the same millisecond base: 700 becomes 701.
  endMoved[1].end = 701;
  std::vector<ChapterMark> startMoved = InNanoseconds(source);
  // 1,000,000 ns is 1 ms, so the third start moves from 700 to 701 ms.
  startMoved[2].start += 1000000;
  // Times a coarser base holds only rounded.
  SourceChapters fine;
  fine.marks = InNanoseconds(source);
  // 400,000 ns is 0.4 ms, so 300.4 ms read back in a millisecond base rounds to 300 and counts as
  // held.
  fine.marks[1].start += 400000;
  fine.marks[0].end += 400000;
  fine.contentEnd = source.contentEnd;

  const struct {
    const char* what;
    const SourceChapters& source;
    std::vector<ChapterMark> read;
    const char16_t* leftOut;
  } cases[] = {
      {"the same chapters in another time base", source, InNanoseconds(source),
       u""},
      {"times the output rounded to its coarser base", fine, source.marks, u""},
      {"a title changed", source, titleChanged, u"3 个章节"},
      {"the last chapter missing", source, lastMissing, u"3 个章节"},
      {"none at all", source, {}, u"3 个章节"},
      {"an end moved by one tick", source, endMoved, u"3 个章节"},
      {"a start moved by a millisecond", source, startMoved, u"3 个章节"},
      {"unknown ends of chapters that run on to the end", runsToTheEnd,
       StartsOnly(runsToTheEnd), u""},
      {"unknown ends of chapters with a gap", withAGap, StartsOnly(withAGap),
       u"3 个章节"},
      {"an unknown last end where the content runs on", source,
       StartsOnly(source), u"3 个章节"},
      {"a source without chapters", none, StartsOnly(runsToTheEnd), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChaptersLeftOut(c.source, c.read), c.leftOut);
  }
}

}  // namespace
}  // namespace tessor

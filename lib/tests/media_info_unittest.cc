/*
 * Runs the library's video-information and key-frame-estimate exports on files that ffmpeg
 * generates in a scratch directory. It compares the returned records with ffprobe, the file system
 * and fixed expectations. Small helpers build ffmpeg arguments, trim ffprobe output, set and read
 * file times, and convert local calendar times to epoch seconds. The estimate is driven both
 * through GetVideoKeyFrameCount and directly through ProcessorTestPeer on contexts opened here,
 * whose rates, durations and stream discards the tests overwrite before each call. CountingInput
 * routes a file through custom AVIO callbacks so the last test can bound how many bytes the
 * estimate reads.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <sys/utime.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "ffmpeg_ptr.h"
#include "global_results.h"
#include "processor_test_peer.h"
#include "tessorlib.h"
#include "test_support.h"

namespace {

using Peer = ProcessorTestPeer;
using tessor::testing::HostString;
using tessor::testing::HostText;
using tessor::testing::MakeSample;
using tessor::testing::RunFfmpeg;
using tessor::testing::Utf16;
using tessor::testing::Utf8;

// The demuxer name list FFmpeg reports for MP4 files, which the library is expected to copy into
// formatName.
constexpr char kMp4Demuxer[] = "mov,mp4,m4a,3gp,3g2,mj2";

// Frames whose every packet is a key frame, so that any sample of them has a
// key share of one.
std::string IntraVideo(const std::string& source, const std::string& codec) {
  // source supplies the testsrc rate and duration, and codec supplies the encoder options that
  // follow the input.
  return "-f lavfi -i testsrc=size=160x120:" + source + " " + codec;
}
std::string H264WithKeyInterval(const std::string& source, int interval) {
  // Equal keyint and min-keyint, with scenecut off and no B-frames, fix the key-frame interval at
  // exactly interval frames.
  const std::string k = std::to_string(interval);
  return IntraVideo(source, "-c:v libx264 -bf 0 -x264-params keyint=" + k +
                                ":min-keyint=" + k + ":scenecut=0");
}

// ffprobe's reading of one field of the first video stream, "N/A" included.
std::string ProbeVideoField(const std::string& path, const std::string& field) {
  // With no keys and no wrappers, ffprobe prints just the value and a line end for the single
  // selected stream.
  std::string out = tessor::testing::RunFfprobe(
      "-select_streams v:0 -show_entries stream=" + field +
          " -of default=nw=1:nk=1",
      path);
  // Both CR and LF are stripped, so output from either line-end style compares equal.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

// Sets both the access and the modification time of path.
bool SetFileTimes(const std::string& path, std::time_t when) {
#ifdef _WIN32
  // _utimbuf holds the access time and then the modification time; both get when.
  struct _utimbuf times = {when, when};
  return _wutime(HostText(path).c_str(), &times) == 0;
#else
  // Zero nanoseconds for both times, and flags 0, so a symbolic link at path is followed.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

#ifdef _WIN32
// The creation time the file system keeps for path, asked of Windows
// directly.
std::time_t CreationTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(HostText(path).c_str(), GetFileExInfoStandard,
                            &data)) {
    return -1;
  }
  // The two FILETIME halves form one 64-bit count of 100-nanosecond units.
  const ULARGE_INTEGER since1601{{data.ftCreationTime.dwLowDateTime,
                                  data.ftCreationTime.dwHighDateTime}};
  // 100-nanosecond units from 1601-01-01 to 1970-01-01.
  return static_cast<std::time_t>(
      (since1601.QuadPart - 116444736000000000ULL) / 10000000);
}
#endif

// Turns calendar fields in the local time zone into epoch seconds, the way the library's texts are
// read back.
std::time_t LocalEpoch(int year, int month, int day, int hour, int minute,
                       int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies on that date, so summer and winter rows
  // both land on the intended local time.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Reads a time the library wrote back into seconds, -1 when it is no such
// time.
std::time_t ParseLocalTime(const TessorChar* text) {
  // %d takes the library's unpadded fields: "2024-3-5 9:7:2" parses as well as a zero-padded text
  // would.
  int y, mo, d, h, mi, s;
  if (std::sscanf(Utf8(text).c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi,
                  &s) != 6) {
    // Fewer than six fields, empty text included, counts as no time.
    return -1;
  }
  return LocalEpoch(y, mo, d, h, mi, s);
}

bool IsAllZero(const tagVideoFileInfo& info) {
  const tagVideoFileInfo zero{};
  // memcmp compares every byte, so any field the call left at the 0xA5 fill makes the record
  // differ from zero.
  return std::memcmp(&info, &zero, sizeof(info)) == 0;
}

class MediaInfo : public tessor::testing::ScratchDir {};

TEST_F(MediaInfo, RecordOfGeneratedFiles) {
  const struct {
    const char* name;
    std::string arguments;  // empty: MakeSample's two seconds with audio
    int duration, width, height, frameRate;
    const char* format;
    const char* codec;
  } cases[] = {
      {"clip.mp4", "", 2, 160, 120, 25, kMp4Demuxer, "h264"},
      {"clip.mkv", "", 2, 160, 120, 25, "matroska,webm", "h264"},
      {"clip.avi", "", 2, 160, 120, 25, "avi", "mpeg4"},
      {"clip.flv", "", 2, 160, 120, 25, "flv", "flv"},
      {"ntsc.mp4",
       IntraVideo("rate=30000/1001:duration=59.9", "-preset ultrafast"), 59,
       160, 120, 29, kMp4Demuxer, "h264"},
      {"wide.mkv",
       "-f lavfi -i testsrc=size=320x96:rate=50:duration=1 -c:v mjpeg", 1, 320,
       96, 50, "matroska,webm", "mjpeg"},
      // A bare stream has no container duration.
      {"bare.h264", H264WithKeyInterval("rate=25:duration=2", 25), 0, 160, 120,
       25, "h264", "h264"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    // Either the shared two-second sample with audio, or ffmpeg run with the row's own arguments
    // into path.
    ASSERT_TRUE(c.arguments.empty() ? MakeSample(path)
                                    : RunFfmpeg(c.arguments, path));
    tagVideoFileInfo info;
    // The 0xA5 fill makes any field the call fails to write differ from the expected values.
    std::memset(&info, 0xA5, sizeof(info));
    ASSERT_EQ(GetVideoFileInfo(HostText(path).c_str(), &info), Success)
        << Utf8(GetLastErrorMessage());
    EXPECT_EQ(info.durationSeconds, c.duration);
    EXPECT_EQ(info.fileSize,
              static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    const std::string bitRate = ProbeVideoField(path, "bit_rate");
    // ffprobe prints N/A when the stream has no bit rate of its own, and the library is expected
    // to give 0 then.
    EXPECT_EQ(info.bitRate, bitRate == "N/A" ? 0 : std::stoi(bitRate));
    // The frame rate is cut down to whole frames: the NTSC row's 30000/1001, about 29.97, expects
    // 29, and its 59.9 seconds expects a duration of 59.
    EXPECT_EQ(info.frameRate, c.frameRate);
    EXPECT_EQ(info.reserved, 0);
    EXPECT_EQ(Utf8(info.formatName), c.format);
    EXPECT_EQ(Utf8(info.codecName), c.codec);
    // Only that both times parse is checked here; their values are tested next.
    EXPECT_NE(ParseLocalTime(info.creationTime), -1);
    EXPECT_NE(ParseLocalTime(info.modificationTime), -1);
  }
}

TEST_F(MediaInfo, TimesAreLocalAndWithoutLeadingZeros) {
  const struct {
    std::time_t modified;
    std::u16string text;
  } cases[] = {
      {LocalEpoch(2024, 3, 5, 9, 7, 2), u"2024-3-5 9:7:2"},
      {LocalEpoch(2023, 12, 31, 23, 59, 58), u"2023-12-31 23:59:58"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    const std::string path = Path("clip.mkv");
    // A new file each time: ffmpeg rewrites an existing one in place, which
    // keeps its birth time from before this case.
    std::remove(path.c_str());
    // before and after bracket the file's making, for the non-Windows bounds below; on Windows the
    // file system's own creation time is compared instead.
    [[maybe_unused]] const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(MakeSample(path, 1.0, true));
    ASSERT_TRUE(SetFileTimes(path, c.modified));
    [[maybe_unused]] const std::time_t after = std::time(nullptr);

    tagVideoFileInfo info;
    ASSERT_EQ(GetVideoFileInfo(HostText(path).c_str(), &info), Success);
    // The expected text drops leading zeros: 2024-03-05 09:07:02 reads "2024-3-5 9:7:2".
    EXPECT_EQ(Utf16(info.modificationTime), c.text);
    const std::time_t created = ParseLocalTime(info.creationTime);
#ifdef _WIN32
    // What Windows keeps as the creation time (wine, which has no birth
    // times, keeps the modification time).
    EXPECT_EQ(created, CreationTime(path));
#else
    // Birth time, or the status change of setting the time: both are now.
    EXPECT_GE(created, before - 1);
    // One second of slack on each side covers timestamps rounded to whole seconds.
    EXPECT_LE(created, after + 1);
#endif
  }
}

TEST_F(MediaInfo, FileWithoutVideoGivesFourAndAZeroRecord) {
  const HostString path = HostText(Path("tone.m4a"));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=1", Utf8(path)));
  using Export = int (*)(const TessorChar*, tagVideoFileInfo*);
  // Both one-call exports take the same path and record, so one loop over function pointers checks
  // them alike.
  for (const Export call : {Export{GetVideoFileInfo}, Export{GetVideoInfo}}) {
    tagVideoFileInfo info;
    std::memset(&info, 0xA5, sizeof(info));
    // The message is cleared first, so a match proves this call wrote it.
    g_lastErrorMessage.clear();
    EXPECT_EQ(call(path.c_str(), &info), NoVideoStream);
    // A missing video stream zeroes the whole record, overwriting the 0xA5 fill.
    EXPECT_TRUE(IsAllZero(info));
    EXPECT_EQ(g_lastErrorMessage, u"视频文件没有视频流");
  }

  CVideoProcessor* processor = CreateVideoProcessor();
  tagVideoFileInfo info;
  std::memset(&info, 0xA5, sizeof(info));
  // The handle export keeps its message in the processor, so the global's earlier text must
  // survive the call.
  g_lastErrorMessage = u"earlier";
  EXPECT_EQ(VideoProcessor_GetFileInfo(processor, path.c_str(), &info),
            NoVideoStream);
  EXPECT_TRUE(IsAllZero(info));
  EXPECT_EQ(Utf16(processor->GetLastError()), u"视频文件没有视频流");
  EXPECT_EQ(g_lastErrorMessage, u"earlier");
  DestroyVideoProcessor(processor);
}

TEST_F(MediaInfo, CodecWithoutDecoderLeavesOnlyTheNameEmpty) {
  const std::string made = Path("made.avi");
  ASSERT_TRUE(RunFfmpeg(IntraVideo("rate=25:duration=1", "-c:v mpeg4"), made));
  std::string bytes = tessor::testing::ReadFile(made);
  // The codec's tag in the stream header, renamed to one no decoder claims.
  for (size_t at = bytes.find("FMP4"); at != std::string::npos;
       at = bytes.find("FMP4", at)) {
    // Every occurrence is replaced, searching on from the last hit, so no copy of the tag is left
    // that a decoder would claim.
    bytes.replace(at, 4, "ZZZZ");
  }
  const std::string path = Path("unknown.avi");
  tessor::testing::WriteFile(path, bytes);

  tagVideoFileInfo info;
  ASSERT_EQ(GetVideoFileInfo(HostText(path).c_str(), &info), Success);
  // Only the codec name goes empty; the stream header still gives width and frame rate, and the
  // container still gives its name.
  EXPECT_EQ(Utf16(info.codecName), u"");
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.frameRate, 25);
  EXPECT_EQ(Utf8(info.formatName), "avi");
}

TEST_F(MediaInfo, HeldProcessorWithALeftoverInputReadsTheNewFile) {
  const std::string first = Path("first.mkv");
  const std::string second = Path("second.avi");
  ASSERT_TRUE(MakeSample(first));
  ASSERT_TRUE(MakeSample(second));
  CVideoProcessor* processor = CreateVideoProcessor();
  // The peer opens first and leaves it open, a leftover from earlier use that the information call
  // must not read instead of second.
  ASSERT_EQ(Peer::OpenInputFile(*processor, first.c_str()), Success);

  tagVideoFileInfo info;
  ASSERT_EQ(VideoProcessor_GetFileInfo(processor, HostText(second).c_str(), &info),
            Success);
  EXPECT_EQ(Utf8(info.formatName), "avi");
  // After the call the processor holds no input context: neither the leftover nor one for second.
  EXPECT_EQ(Peer::Record(*processor).inputCtx, nullptr);
  DestroyVideoProcessor(processor);
}

// The null-argument and failure rows of every information export: the
// one-call exports leave the text in the global last error, the handle
// export leaves the global alone and the text in its processor.
TEST_F(MediaInfo, NullArgumentsAndFailures) {
  const std::string video = Path("clip.mp4");
  const std::string tone = Path("tone.m4a");
  const std::string text = Path("notes.mp4");
  ASSERT_TRUE(MakeSample(video));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=1", tone));
  tessor::testing::WriteFile(text, "not a video at all");
  const HostString missing = HostText(Path("missing.mp4"));
  const HostString toneWide = HostText(tone);
  const HostString textWide = HostText(text);
  // This path need not exist; the rows that use it fail on their null record or count before any
  // open.
  const HostString other = HostText("x.mp4");
  // Only the file protocol is allowed: these name real files through
  // other protocols, so they must not open.
  const HostString concat = HostText("concat:" + video);
  // Both wrappers name the real sample, so a not-found error shows the protocol was refused and
  // the file was never opened through it.
  const HostString subfile = HostText("subfile,,start,0,end,0,,:" + video);

  const std::u16string kNull = u"参数不能为空";
  const std::u16string kNotFound =
      u"打开输入文件失败: No such file or directory";
  const std::u16string kBadData =
      u"打开输入文件失败: Invalid data found when processing input";

  tagVideoFileInfo info;
  const struct {
    const char* name;
    const TessorChar* path;
    tagVideoFileInfo* info;
    int result;
    std::u16string error;
  } infoCases[] = {
      {"null path", nullptr, &info, InvalidParameter, kNull},
      {"null record", other.c_str(), nullptr, InvalidParameter, kNull},
      {"missing", missing.c_str(), &info, OpenInputFailed, kNotFound},
      {"not media", textWide.c_str(), &info, OpenInputFailed, kBadData},
      {"concat", concat.c_str(), &info, OpenInputFailed, kNotFound},
      {"subfile", subfile.c_str(), &info, OpenInputFailed, kNotFound},
  };
  for (const auto& c : infoCases) {
    SCOPED_TRACE(c.name);
    for (const auto call : {GetVideoFileInfo, GetVideoInfo}) {
      g_lastErrorMessage = u"earlier";
      EXPECT_EQ(call(c.path, c.info), c.result);
      EXPECT_EQ(g_lastErrorMessage, c.error);
    }
    CVideoProcessor* processor = CreateVideoProcessor();
    g_lastErrorMessage = u"earlier";
    EXPECT_EQ(VideoProcessor_GetFileInfo(processor, c.path, c.info), c.result);
    EXPECT_EQ(g_lastErrorMessage, u"earlier");
    // The handle export writes the processor's message only when both path and record are given;
    // with a null argument that message stays empty.
    if (c.path != nullptr && c.info != nullptr) {
      EXPECT_EQ(Utf16(processor->GetLastError()), c.error);
    } else {
      EXPECT_EQ(Utf16(processor->GetLastError()), u"");
    }
    DestroyVideoProcessor(processor);
  }
  g_lastErrorMessage = u"earlier";
  // A null processor gives InvalidParameter and leaves the global untouched.
  EXPECT_EQ(VideoProcessor_GetFileInfo(nullptr, HostText(video).c_str(), &info),
            InvalidParameter);
  EXPECT_EQ(g_lastErrorMessage, u"earlier");

  // A host may call the members directly: they check on their own.
  CVideoProcessor member;
  // Called directly, the member checks its own arguments and writes kNull into its own message,
  // not into the global.
  EXPECT_EQ(member.GetFileInfo(nullptr, &info), InvalidParameter);
  EXPECT_EQ(Utf16(member.GetLastError()), kNull);
  // The message is cleared between calls, so the next check proves the key-frame member wrote
  // kNull itself.
  Peer::SetLastError(member, u"");
  EXPECT_EQ(member.GetVideoKeyFrameCount(HostText(video).c_str(), nullptr),
            InvalidParameter);
  EXPECT_EQ(Utf16(member.GetLastError()), kNull);
  EXPECT_EQ(g_lastErrorMessage, u"earlier");

  int count = 0;
  const struct {
    const char* name;
    const TessorChar* path;
    int* count;
    int result;
    std::u16string error;
  } countCases[] = {
      {"null path", nullptr, &count, InvalidParameter, kNull},
      {"null count", other.c_str(), nullptr, InvalidParameter, kNull},
      {"missing", missing.c_str(), &count, OpenInputFailed, kNotFound},
      {"not media", textWide.c_str(), &count, OpenInputFailed, kBadData},
      {"concat", concat.c_str(), &count, OpenInputFailed, kNotFound},
      {"subfile", subfile.c_str(), &count, OpenInputFailed, kNotFound},
      {"no video", toneWide.c_str(), &count, NoVideoStream, u"找不到视频流"},
  };
  for (const auto& c : countCases) {
    SCOPED_TRACE(c.name);
    // count restarts at 7 each row, so the last check can tell an untouched count from a zeroed
    // one.
    count = 7;
    g_lastErrorMessage = u"earlier";
    EXPECT_EQ(GetVideoKeyFrameCount(c.path, c.count), c.result);
    EXPECT_EQ(g_lastErrorMessage, c.error);
    // A failed argument check leaves the count alone; later failures zero it.
    EXPECT_EQ(count, c.path == nullptr || c.count == nullptr ? 7 : 0);
  }
}

class KeyFrameEstimate : public tessor::testing::ScratchDir {
 protected:
  // The -1 start shows whether the export wrote a count, and a failure reports the library's last
  // error.
  int EstimateOf(const std::string& path) {
    int count = -1;
    EXPECT_EQ(GetVideoKeyFrameCount(HostText(path).c_str(), &count), Success)
        << Utf8(GetLastErrorMessage());
    return count;
  }
};

TEST_F(KeyFrameEstimate, ScalesTheSampledKeyShareToTheDuration) {
  const struct {
    const char* name;
    std::string arguments;
    int expected;
  } cases[] = {
      // Every frame a key frame: duration times frame rate.
      {"intra.mp4", H264WithKeyInterval("rate=25:duration=2", 1), 50},
      {"intra.avi", IntraVideo("rate=25:duration=2", "-c:v mjpeg"), 50},
      {"intra.mkv", IntraVideo("rate=50:duration=3", "-c:v mjpeg"), 150},
      // 60 frames of 1001/30000 s: exactly 60, on every build.
      {"ntsc.mkv", IntraVideo("rate=30000/1001:duration=2", "-c:v mjpeg"), 60},
      // A key frame every fifth: each sample starts on one and sees two.
      {"gop5.mp4", H264WithKeyInterval("rate=25:duration=2", 5), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    ASSERT_TRUE(RunFfmpeg(c.arguments, path));
    // The estimate comes from a sampled key share times the duration and frame rate; for gop5.mp4
    // that is 2 s x 25 fps x 1/5, or 10.
    EXPECT_EQ(EstimateOf(path), c.expected);
  }
}

// Worked through the expectations: 1000, 500 and 200 mean 100, 50 and 20 key packets found for
// intervals 1, 2 and 5.
TEST_F(KeyFrameEstimate, WithoutDurationIsTenTimesTheKeyPacketsFound) {
  // 300 frames: every sample finds its ten packets, whatever the interval.
  const struct {
    int keyInterval;
    int expected;
  } cases[] = {{1, 1000}, {2, 500}, {5, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyInterval);
    const std::string path = Path("bare.h264");
    ASSERT_TRUE(RunFfmpeg(
        H264WithKeyInterval("rate=100:duration=3", c.keyInterval), path));
    EXPECT_EQ(EstimateOf(path), c.expected);
  }
}

// An open, probed input for driving the estimate directly.
struct ProbedInput {
  // video stays -1 if the open or the probe fails, and each test asserts on it before any use.
  explicit ProbedInput(const std::string& path) {
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) == 0 &&
        avformat_find_stream_info(context, nullptr) >= 0) {
      video =
          av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
  }
  ~ProbedInput() { avformat_close_input(&context); }
  AVFormatContext* context = nullptr;
  int video = -1;
};

TEST_F(KeyFrameEstimate, FrameRateAndDurationArithmetic) {
  const std::string path = Path("intra.mp4");
  ASSERT_TRUE(RunFfmpeg(H264WithKeyInterval("rate=25:duration=2", 1), path));
  // AV_TIME_BASE counts microseconds, so 2 * kSecond is a two-second container duration.
  constexpr int64_t kSecond = AV_TIME_BASE;
  // A 0/0 rational: in the rows the estimate falls back from the average rate to the real rate,
  // and to 25 when both are 0/0.
  constexpr AVRational kUnset{0, 0};
  // Worked rows: 30000/1001 x 2 s is 59.94, cut to 59; 30000/1001 x 2.002 s is exactly 60; 25 x 3
  // s gives 75; an overflowing product stops at INT_MAX, and negative products give 0.
  const struct {
    const char* name;
    AVRational average, real;
    int64_t duration;
    int expected;
  } cases[] = {
      {"average rate", {25, 1}, {50, 1}, 2 * kSecond, 50},
      {"fractional product truncated", {30000, 1001}, kUnset, 2 * kSecond, 59},
      {"whole product of a fractional rate", {30000, 1001}, kUnset, 2002000,
       60},
      {"real rate when average unset", kUnset, {30, 1}, 2 * kSecond, 60},
      {"25 when both unset", kUnset, kUnset, 3 * kSecond, 75},
      {"zero average rate counts", {0, 1}, {30, 1}, 2 * kSecond, 0},
      {"capped",
       {25, 1},
       kUnset,
       std::numeric_limits<int64_t>::max() / 2,
       std::numeric_limits<int>::max()},
      {"negative duration", {25, 1}, kUnset, -2 * kSecond, 0},
      {"negative rate", {-25, 1}, kUnset, 2 * kSecond, 0},
      {"far below int", {-25, 1}, kUnset, int64_t{1} << 60, 0},
  };
  CVideoProcessor processor;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row reopens the file, so one row's rates, duration and read position do not carry over
    // to the next.
    ProbedInput input(path);
    ASSERT_GE(input.video, 0);
    AVStream* stream = input.context->streams[input.video];
    // The probe's values are overwritten; since every frame is a key frame, the sampled share is
    // one and the result depends only on rate and duration.
    stream->avg_frame_rate = c.average;
    stream->r_frame_rate = c.real;
    input.context->duration = c.duration;
    EXPECT_EQ(
        Peer::CountKeyFramesOptimized(processor, input.context, input.video),
        c.expected);
  }
}

TEST_F(KeyFrameEstimate, NoContextOrNoSuchStreamGivesZero) {
  const std::string path = Path("clip.mp4");
  ASSERT_TRUE(MakeSample(path));
  ProbedInput input(path);
  ASSERT_GE(input.video, 0);
  CVideoProcessor processor;
  // A null context, a negative index and an index equal to nb_streams, one past the last stream,
  // each give 0.
  EXPECT_EQ(Peer::CountKeyFramesOptimized(processor, nullptr, 0), 0);
  EXPECT_EQ(Peer::CountKeyFramesOptimized(processor, input.context, -1), 0);
  EXPECT_EQ(Peer::CountKeyFramesOptimized(
                processor, input.context,
                static_cast<int>(input.context->nb_streams)),
            0);
}

TEST_F(KeyFrameEstimate, NoVideoPacketInAnySampleGivesZero) {
  const std::string path = Path("clip.mp4");
  ASSERT_TRUE(MakeSample(path));
  ProbedInput input(path);
  ASSERT_GE(input.video, 0);
  // The demuxer then hands out the audio alone.
  input.context->streams[input.video]->discard = AVDISCARD_ALL;
  CVideoProcessor processor;
  // With no video packet in any sample, no key share exists and the estimate is 0.
  EXPECT_EQ(
      Peer::CountKeyFramesOptimized(processor, input.context, input.video), 0);
}

// The Matroska reader stays at the end once it got there, byte seeks or
// not: its stream probe reads a short long-GOP H.264 file whole.
TEST_F(KeyFrameEstimate, MatroskaReadToItsEndIsSampledByTime) {
  const std::string intra = Path("intra.mkv");
  ASSERT_TRUE(RunFfmpeg(IntraVideo("rate=25:duration=1", "-c:v mjpeg"), intra));
  ProbedInput input(intra);
  ASSERT_GE(input.video, 0);
  const tessor::PacketPtr packet(av_packet_alloc());
  // Reads every packet so the demuxer sits at the end of the file before the estimate starts
  // sampling.
  while (av_read_frame(input.context, packet.get()) >= 0) {
    av_packet_unref(packet.get());
  }
  CVideoProcessor processor;
  // Still 25: one second of 25 intra frames, sampled by time from the end position.
  EXPECT_EQ(
      Peer::CountKeyFramesOptimized(processor, input.context, input.video), 25);

  const std::string longGop = Path("gop.mkv");
  ASSERT_TRUE(MakeSample(longGop, 1.0));
  // Only a positive count is asked of the short long-GOP file that the probe read to its end.
  EXPECT_GT(EstimateOf(longGop), 0);
}

// The file read through I/O of the test's own, which counts every byte the
// demuxer asks for.
class CountingInput {
 public:
  // The format context reads through Read and Seek rather than opening the path, so every byte the
  // demuxer takes passes through the counter.
  explicit CountingInput(const std::string& path)
      : file_(std::fopen(path.c_str(), "rb")) {
    constexpr int kBufferSize = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // A write flag of 0 and no write callback make the context read-only, and this is passed as
    // opaque so the static callbacks reach the instance.
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr, Seek);
    context_ = avformat_alloc_context();
    context_->pb = io_;
    // With pb set beforehand, the open takes a null URL and reads through the custom context.
    if (avformat_open_input(&context_, nullptr, nullptr, nullptr) == 0 &&
        avformat_find_stream_info(context_, nullptr) >= 0) {
      video_ =
          av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
  }
  // The format context closes first. The buffer is then freed through io_, because FFmpeg may have
  // replaced the one allocated above. Last go the AVIO context and the file.
  ~CountingInput() {
    avformat_close_input(&context_);
    av_freep(&io_->buffer);
    avio_context_free(&io_);
    std::fclose(file_);
  }
  CountingInput(const CountingInput&) = delete;
  CountingInput& operator=(const CountingInput&) = delete;

  AVFormatContext* Context() const { return context_; }
  int Video() const { return video_; }
  int64_t BytesRead() const { return bytesRead_; }
  void ResetCount() { bytesRead_ = 0; }

 private:
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<CountingInput*>(opaque);
    const size_t got = std::fread(buffer, 1, size, self->file_);
    // Only bytes actually delivered are counted, so short reads near the end count as what they
    // returned.
    self->bytesRead_ += got;
    // At the end of the file FFmpeg expects AVERROR_EOF, not 0.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<CountingInput*>(opaque);
    // AVSEEK_SIZE asks for the file's size; the position is restored so the next read is
    // unaffected.
    if (whence & AVSEEK_SIZE) {
      const int64_t here = ftello(self->file_);
      fseeko(self->file_, 0, SEEK_END);
      const int64_t size = ftello(self->file_);
      fseeko(self->file_, here, SEEK_SET);
      return size;
    }
    // AVSEEK_FORCE is masked off to leave a plain SEEK_SET, SEEK_CUR or SEEK_END; the return is
    // the new position, or -1 if the seek failed.
    return fseeko(self->file_, offset, whence & ~AVSEEK_FORCE) == 0
               ? ftello(self->file_)
               : -1;
  }

  std::FILE* file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* context_ = nullptr;
  int video_ = -1;
  int64_t bytesRead_ = 0;
};

TEST_F(KeyFrameEstimate, ReadsOnlySamplesOfTheFile) {
  // Large uncompressed frames, many to a tenth of the file, in containers
  // positioned by byte (avi, mkv) and by time (mov).
  for (const char* name : {"raw.avi", "raw.mkv", "raw.mov"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    ASSERT_TRUE(RunFfmpeg(
        "-f lavfi -i testsrc=size=80x60:rate=100:duration=3 -c:v rawvideo "
        "-pix_fmt uyvy422",
        path));
    CountingInput input(path);
    ASSERT_GE(input.Video(), 0);
    // Bytes read while opening and probing are dropped, so the bound below covers the estimate's
    // reads alone.
    input.ResetCount();
    CVideoProcessor processor;
    // 3 seconds at 100 frames per second is 300 raw frames, each one a key frame, so the estimate
    // is 300 in every container.
    EXPECT_EQ(Peer::CountKeyFramesOptimized(processor, input.Context(),
                                            input.Video()),
              300);
    EXPECT_GT(input.BytesRead(), 0);
    // Reading under half the file shows the estimate seeks between samples instead of reading
    // straight through.
    EXPECT_LT(input.BytesRead(),
              static_cast<int64_t>(std::filesystem::file_size(path)) / 2);
  }
}

}  // namespace

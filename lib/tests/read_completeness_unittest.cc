// A source is deleted only when its reader read all of it: damage that the
// reader skips, or takes for the end of the file, keeps the source, while
// the copy of what is readable still succeeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "ffmpeg_ptr.h"
#include "mp4_box_walk.h"
#include "platform.h"
#include "read_completeness.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor {
namespace {

constexpr char kPassword[] = "damaged";
// The last error and final progress message expected whenever a damaged source is kept.
constexpr char kNotice[] = "输入文件未能完整读取，已保留源文件";
constexpr char kMoof[] = "moof";
// The mark for the Matroska cases, used with typeOffset 0 since it sits at the element's start.
constexpr char kClusterId[] = "\x1F\x43\xB6\x75";
// How many bytes kZeroFromMiddleMark overwrites with zeros, from the chosen start.
constexpr size_t kZeroed = 4096;
// Ten seconds of 25 fps H.264 with a key frame every second, and AAC.
constexpr char kContent[] =
    "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 "
    "-f lavfi -i sine=duration=10 -c:v libx264 -g 25 -c:a aac ";

// Where a box or element starts: its type or ID sits at found - typeOffset.
std::vector<size_t> Starts(const std::string& bytes, const std::string& mark,
                           size_t typeOffset) {
  // Searching again from one past each hit also finds overlapping hits; a hit nearer the front
  // than typeOffset is dropped. For example, moof found at 104 with typeOffset 4 gives a box start
  // of 100.
  std::vector<size_t> starts;
  for (size_t at = bytes.find(mark); at != std::string::npos;
       at = bytes.find(mark, at + 1)) {
    if (at >= typeOffset) starts.push_back(at - typeOffset);
  }
  return starts;
}

// Keeps the start closest to half the size; only a strictly smaller distance replaces best, so on
// a tie the earlier start stays, e.g. size 1000 with starts 300 and 700 keeps 300. starts must not
// be empty, as its front is read first.
size_t NearestTheMiddle(const std::vector<size_t>& starts, size_t size) {
  size_t best = starts.front();
  for (const size_t start : starts) {
    const auto distance = [size](size_t at) {
      return at > size / 2 ? at - size / 2 : size / 2 - at;
    };
    if (distance(start) < distance(best)) best = start;
  }
  return best;
}

enum class Harm { kNone, kZeroFromMiddleMark, kChangeNthMark };

struct Case {
  const char* what;
  const char* name;
  const char* arguments;  // of ffmpeg after the content
  const char* mark;       // what the damage is placed by
  size_t typeOffset;      // bytes between the box's start and the mark
  Harm harm;
  size_t nth;  // for kChangeNthMark, counted from 1
};

// Returns a copy of good with the case's harm: zeros from the start nearest the middle, size field
// included, or one changed byte in the nth mark.
std::string Damage(const std::string& good, const Case& c) {
  std::string bytes = good;
  if (c.harm == Harm::kNone) return bytes;
  const std::vector<size_t> starts =
      Starts(bytes, std::string(c.mark, 4), c.typeOffset);
  // EXPECT_GE records the failure but carries on, so the return below keeps starts[nth - 1] in
  // range.
  EXPECT_GE(starts.size(), c.nth);
  if (starts.size() < c.nth) return bytes;
  if (c.harm == Harm::kZeroFromMiddleMark) {
    bytes.replace(NearestTheMiddle(starts, bytes.size()), kZeroed,
                  std::string(kZeroed, '\0'));
  } else {
    // Another box type, or an ID that no element has.
    bytes[starts[c.nth - 1] + c.typeOffset + 2] ^= 0x10;
  }
  return bytes;
}

class DamagedMiddle : public testing::ScratchDir {};

// Every case must encrypt successfully with source deletion requested; a whole source is deleted,
// while a harmed one stays byte for byte, reports kNotice as last error and last progress message,
// and its payloads must round-trip through the output with the password.
TEST_F(DamagedMiddle, KeepsTheSourceAndCopiesWhatIsReadable) {
  const Case cases[] = {
      {"fragmented MP4, whole", "frag.mp4",
       "-movflags frag_keyframe+empty_moov -f mp4", kMoof, 4, Harm::kNone, 0},
      {"fragmented MP4, 4 KiB zeroed from the fragment in the middle",
       "frag.mp4", "-movflags frag_keyframe+empty_moov -f mp4", kMoof, 4,
       Harm::kZeroFromMiddleMark, 1},
      {"fragmented MP4, the second fragment's box of another type", "frag.mp4",
       "-movflags frag_keyframe+empty_moov -f mp4", kMoof, 4,
       Harm::kChangeNthMark, 2},
      {"Matroska, whole", "clip.mkv", "-f matroska", kClusterId, 0, Harm::kNone,
       0},
      {"Matroska, the third cluster's ID changed", "clip.mkv", "-f matroska",
       kClusterId, 0, Harm::kChangeNthMark, 3},
      {"Matroska, 4 KiB zeroed from the cluster in the middle", "clip.mkv",
       "-f matroska", kClusterId, 0, Harm::kZeroFromMiddleMark, 1},
  };
  const std::string good = Path("good");
  const std::string outputDir = Path("out");
  // One output directory serves every case; each output is removed at the end of its iteration.
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sample is rebuilt per case since the container arguments differ between cases.
    ASSERT_TRUE(testing::RunFfmpeg(std::string(kContent) + c.arguments, good));
    const std::string source = Path(c.name);
    const std::string damaged = Damage(testing::ReadFile(good), c);
    testing::WriteFile(source, damaged);

    std::vector<testing::ProgressReport> reports;
    tagEncryptParams params = testing::EncryptRequest(
        source, outputDir, kPassword, /*deleteSourceFile=*/true);
    params.progressCallback = testing::CollectProgress;
    params.userData = &reports;
    CVideoProcessor processor;
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0)
        << testing::Utf8(processor.GetLastError());
    const std::string output =
        testing::Utf8(processor.GetFinalOuptPath().c_str());
    const bool harmed = c.harm != Harm::kNone;
    // The source survives exactly when it was harmed.
    EXPECT_EQ(testing::Exists(source), harmed);
    if (harmed) {
      EXPECT_EQ(testing::Utf8(processor.GetLastError()), kNotice);
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.back().message, kNotice);
      EXPECT_TRUE(testing::ReadFile(source) == damaged);
      EXPECT_TRUE(testing::PayloadsRoundTrip(source, output, kPassword));
    }
    std::filesystem::remove(std::filesystem::u8path(output));
  }
}

// Packets of one stream, as a reader gives them.
struct Step {
  // One packet fed to ReadCompleteness: its stream, its dts, which also serves as pts, and its
  // duration, both in the stream's 1/1000 time base, and whether it is flagged corrupt.
  int stream;
  int64_t dts;
  int64_t duration;
  bool corrupt = false;
};

// reader names the input format set on the context; the mpegts rows show a 20 s jump accepted
// there that the Matroska default rejects.
struct StepsCase {
  const char* what;
  std::vector<AVMediaType> streams;  // each in 1/1000
  std::vector<Step> steps;
  bool whole;
  const char* reader = "matroska";
};

// With 20 ms audio packets a next dts of 220 is 200 ms late and passes, while 353 and 1040 fail; a
// 2000 ms duration covers a jump to 2000, unknown durations and backward steps pass, and video may
// pause beside running audio but not alone.
TEST(ReadCompleteness, JudgesTheTimestampsTheReaderGave) {
  const AVMediaType kVideo = AVMEDIA_TYPE_VIDEO;
  const AVMediaType kAudio = AVMEDIA_TYPE_AUDIO;
  const StepsCase cases[] = {
      {"audio that runs on",
       {kAudio},
       {{0, 0, 20}, {0, 20, 20}, {0, 40, 20}},
       true},
      {"audio that jumps a second",
       {kAudio},
       {{0, 0, 20}, {0, 20, 20}, {0, 1040, 20}},
       false},
      {"audio whose timestamps stray by rounding",
       {kAudio},
       {{0, 0, 23}, {0, 24, 23}, {0, 47, 23}},
       true},
      {"audio that jumps a third of a second",
       {kAudio},
       {{0, 0, 20}, {0, 353, 20}},
       false},
      {"audio that jumps a fifth of a second",
       {kAudio},
       {{0, 0, 20}, {0, 220, 20}},
       true},
      {"audio whose durations are unknown",
       {kAudio},
       {{0, 0, 0}, {0, 5000, 0}},
       true},
      {"a long packet explains its jump",
       {kAudio},
       {{0, 0, 2000}, {0, 2000, 20}},
       true},
      {"timestamps that go back", {kAudio}, {{0, 5000, 20}, {0, 0, 20}}, true},
      {"video alone that jumps", {kVideo}, {{0, 0, 40}, {0, 2000, 40}}, false},
      {"video that holds a frame beside running audio",
       {kVideo, kAudio},
       {{0, 0, 40},
        {1, 0, 1000},
        {1, 1000, 1000},
        {0, 2000, 40},
        {1, 2000, 1000}},
       true},
      {"a packet flagged corrupt",
       {kAudio},
       {{0, 0, 20}, {0, 20, 20, true}},
       false},
      {"a jump from one end of the range to the other",
       {kAudio},
       {{0, -(INT64_C(1) << 62), 20}, {0, INT64_C(1) << 62, 20}},
       false},
      // Two recordings joined: the library carries such a jump on as an
      // offset, as FFmpeg's copy does.
      {"a transport stream's clock that jumps 20 s",
       {kAudio},
       {{0, 0, 20}, {0, 20000, 20}},
       true,
       "mpegts"},
      {"a transport stream's audio that jumps 2 s",
       {kAudio},
       {{0, 0, 20}, {0, 2000, 20}},
       false,
       "mpegts"},
      {"a Matroska clock that jumps 20 s",
       {kAudio},
       {{0, 0, 20}, {0, 20000, 20}},
       false},
  };
  for (const StepsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Freed, not closed: the reader named here never opened it.
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
        avformat_alloc_context(), avformat_free_context);
    ASSERT_NE(input, nullptr);
    // Only the format is set and nothing is opened; the mpegts rows show the verdict depends on
    // it.
    input->iformat = av_find_input_format(c.reader);
    for (const AVMediaType type : c.streams) {
      AVStream* stream = avformat_new_stream(input.get(), nullptr);
      ASSERT_NE(stream, nullptr);
      stream->codecpar->codec_type = type;
      stream->time_base = {1, 1000};
    }
    // Constructed after the streams exist, then fed every step by Note and asked Whole once.
    ReadCompleteness completeness(*input);
    // One packet serves all steps; flags are reset each time so a corrupt flag never carries over.
    const PacketPtr packet(av_packet_alloc());
    for (const Step& step : c.steps) {
      packet->stream_index = step.stream;
      packet->dts = packet->pts = step.dts;
      packet->duration = step.duration;
      packet->flags = step.corrupt ? AV_PKT_FLAG_CORRUPT : 0;
      completeness.Note(*input, *packet);
    }
    EXPECT_EQ(completeness.Whole(*input), c.whole);
  }
}

// Writes size as four big-endian bytes exactly as given, then the type and contentBytes of filler,
// so a size can disagree with the length: Box(400, "mdat", 16) is 24 bytes claiming 400.
std::string Box(uint32_t size, const char* type, size_t contentBytes) {
  std::string box;
  for (int shift = 24; shift >= 0; shift -= 8) {
    box += static_cast<char>((size >> shift) & 0xFF);
  }
  return box + std::string(type, 4) + std::string(contentBytes, 'x');
}

// A size field of 1 is followed by the true size in eight big-endian bytes, as ISO base media
// files allow; LargeBox(40, "mdat", 24) is 8 + 8 + 24 = 40 bytes.
std::string LargeBox(uint64_t size, const char* type, size_t contentBytes) {
  std::string box = Box(1, type, 0);
  for (int shift = 56; shift >= 0; shift -= 8) {
    box += static_cast<char>((size >> shift) & 0xFF);
  }
  return box + std::string(contentBytes, 'x');
}

class Mp4BoxWalk : public testing::ScratchDir {};

// The box sizes must tile the file exactly: a size-0 last box reaches the end, while a claim past
// the end, a size below the 8-byte header, trailing bytes and an empty file fail, as does a zeroed
// header although its size field reads 0.
TEST_F(Mp4BoxWalk, TheTopLevelBoxesMustFillTheFile) {
  const struct {
    const char* what;
    std::string bytes;
    bool fills;
  } cases[] = {
      {"boxes end to end",
       Box(16, "ftyp", 8) + Box(12, "moov", 4) + Box(8, "mdat", 0), true},
      {"a last box of size 0 reaches the end",
       Box(16, "ftyp", 8) + Box(0, "mdat", 100), true},
      {"a box with a 64-bit size",
       Box(16, "ftyp", 8) + LargeBox(40, "mdat", 24), true},
      {"a zeroed box header", Box(16, "ftyp", 8) + std::string(64, '\0'),
       false},
      {"a box that claims more than the file",
       Box(16, "ftyp", 8) + Box(400, "mdat", 16), false},
      {"a box smaller than its header", Box(16, "ftyp", 8) + Box(4, "mdat", 0),
       false},
      {"bytes after the last box", Box(16, "ftyp", 8) + "tail", false},
      {"an empty file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("boxes.mp4");
    testing::WriteFile(path, c.bytes);
    EXPECT_EQ(TopLevelBoxesFillFile(path), c.fills);
  }
}

}  // namespace
}  // namespace tessor

// Decoding timestamps repaired before a packet reaches the writer, as
// FFmpeg's own stream copy does, for strict and lenient muxers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "dts_repair.h"
#include "ffmpeg_ptr.h"
#include "fidelity_outcome.h"
#include "test_support.h"

namespace tessor {
namespace {

constexpr int64_t kNone = AV_NOPTS_VALUE;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct Timestamps {
  int64_t pts;
  int64_t dts;
  int64_t duration;
};

struct RepairCase {
  const char* what;
  const char* muxer;  // avi is strict, matroska takes equal DTS
  std::vector<Timestamps> in;
  std::vector<Timestamps> out;  // duration unused
};

TEST(DtsRepair, AsFfmpegsStreamCopy) {
  const RepairCase cases[] = {
      {"in order", "avi", {{0, 0, 1}, {1, 1, 1}}, {{0, 0}, {1, 1}}},
      {"equal, strict", "avi", {{0, 0, 0}, {0, 0, 0}}, {{0, 0}, {1, 1}}},
      {"equal, lenient", "matroska", {{0, 0, 0}, {0, 0, 0}}, {{0, 0}, {0, 0}}},
      {"jumps back",
       "avi",
       {{900, 900, 1}, {0, 0, 1}, {1, 1, 1}},
       {{900, 900}, {901, 901}, {902, 902}}},
      {"jumps back, lenient",
       "matroska",
       {{900, 900, 1}, {0, 0, 1}},
       {{900, 900}, {900, 900}}},
      {"shown before it is decoded",
       "mov",
       {{0, 0, 512}, {1536, 512, 512}, {512, 1024, 512}},
       {{0, 0}, {1536, 512}, {513, 513}}},
      {"shown before it is decoded, first",
       "mov",
       {{512, 1024, 512}},
       {{512, 512}}},
      {"B-frame behind a raised DTS",
       "avi",
       {{100, 100, 0}, {300, 50, 0}},
       {{100, 100}, {300, 101}}},
      {"no PTS behind",
       "avi",
       {{100, 100, 0}, {kNone, 50, 0}},
       {{100, 100}, {kNone, 101}}},
      {"no DTS, first", "avi", {{40, kNone, 40}}, {{40, 40}}},
      {"no DTS after one",
       "avi",
       {{0, 0, 40}, {120, kNone, 40}},
       {{0, 0}, {120, 40}}},
      {"no DTS, PTS near",
       "avi",
       {{0, 0, 40}, {20, kNone, 40}},
       {{0, 0}, {20, 20}}},
      {"no timestamps after one",
       "avi",
       {{0, 0, 40}, {kNone, kNone, 0}},
       {{0, 0}, {40, 40}}},
      {"no timestamps at all, by durations",
       "matroska",
       {{kNone, kNone, 40}, {kNone, kNone, 40}, {kNone, kNone, 40}},
       {{0, 0}, {40, 40}, {80, 80}}},
      {"no timestamps nor durations",
       "avi",
       {{kNone, kNone, 0}, {kNone, kNone, 0}},
       {{0, 0}, {1, 1}}},
      {"at the end of the range",
       "avi",
       {{kMax, kMax, kMax}, {0, 0, 0}, {kNone, kNone, 0}},
       {{kMax, kMax}, {kMax, kMax}, {kMax, kMax}}},
      {"muxer without timestamps",
       "h264",
       {{900, 900, 1}, {0, 5, 1}},
       {{900, 900}, {0, 5}}},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    AVFormatContext* output = nullptr;
    ASSERT_GE(
        avformat_alloc_output_context2(&output, nullptr, c.muxer, nullptr), 0);
    avformat_new_stream(output, nullptr);
    DtsRepair repair(*output);
    const PacketPtr packet(av_packet_alloc());
    ASSERT_EQ(c.in.size(), c.out.size());
    for (size_t i = 0; i < c.in.size(); ++i) {
      packet->pts = c.in[i].pts;
      packet->dts = c.in[i].dts;
      packet->duration = c.in[i].duration;
      repair.Apply(*packet);
      EXPECT_EQ(packet->pts, c.out[i].pts) << "packet " << i;
      EXPECT_EQ(packet->dts, c.out[i].dts) << "packet " << i;
    }
    avformat_free_context(output);
  }
}

// A stream that reorders its frames gets decoding times only: a PTS taken
// from them would show its frames in the wrong order.
TEST(DtsRepair, NoTimestampsInAReorderingStream) {
  AVFormatContext* output = nullptr;
  ASSERT_GE(
      avformat_alloc_output_context2(&output, nullptr, "matroska", nullptr),
      0);
  avformat_new_stream(output, nullptr)->codecpar->video_delay = 2;
  DtsRepair repair(*output);
  const PacketPtr packet(av_packet_alloc());
  for (const int64_t dts : {0, 40}) {
    packet->pts = packet->dts = kNone;
    packet->duration = 40;
    repair.Apply(*packet);
    EXPECT_EQ(packet->dts, dts);
    EXPECT_EQ(packet->pts, kNone);
  }
  avformat_free_context(output);
}

// Each stream keeps its own order; a packet of a stream the output does not
// have passes untouched.
TEST(DtsRepair, ByStream) {
  AVFormatContext* output = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "avi", nullptr),
            0);
  avformat_new_stream(output, nullptr);
  avformat_new_stream(output, nullptr);
  DtsRepair repair(*output);
  const PacketPtr packet(av_packet_alloc());
  const int64_t sequence[][4] = {
      // stream, dts in, dts out; the PTS equals the DTS
      {0, 500, 500}, {1, 10, 10}, {1, 10, 11}, {0, 20, 501}, {2, 0, 0},
  };
  for (const auto& s : sequence) {
    packet->stream_index = static_cast<int>(s[0]);
    packet->pts = packet->dts = s[1];
    repair.Apply(*packet);
    EXPECT_EQ(packet->dts, s[2]) << "stream " << s[0] << " dts " << s[1];
    EXPECT_EQ(packet->pts, s[2]);
  }
  avformat_free_context(output);
}

}  // namespace

namespace testing {
namespace {

constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kCluster = 0x1f43b675;
constexpr uint32_t kBlockGroup = 0xa0;
constexpr uint32_t kClusterTimestamp = 0xe7;
constexpr uint32_t kSimpleBlock = 0xa3;
constexpr uint32_t kBlock = 0xa1;

// An EBML number's length, from the marker bit of its first byte.
size_t NumberLength(char first) {
  size_t length = 1;
  for (unsigned mark = 0x80; mark != 0 && !(first & mark); mark >>= 1) {
    ++length;
  }
  return length;
}

uint64_t Number(const std::string& bytes, size_t at, size_t length,
                bool keepMarker) {
  uint64_t value = static_cast<uint8_t>(bytes[at]);
  if (!keepMarker) value &= 0xffu >> length;
  for (size_t i = 1; i < length; ++i) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  }
  return value;
}

// Zeroes every cluster's timestamp and gives every block the relative time
// -1, as some old writers did: the reader then times no packet, though it
// still gives each its track's frame duration.
void DropBlockTimes(std::string& bytes, size_t at, size_t end) {
  while (at < end) {
    const size_t idLength = NumberLength(bytes[at]);
    const auto id = static_cast<uint32_t>(Number(bytes, at, idLength, true));
    const size_t sizeLength = NumberLength(bytes[at + idLength]);
    const uint64_t size = Number(bytes, at + idLength, sizeLength, false);
    const size_t body = at + idLength + sizeLength;
    const bool unknownSize = size == (uint64_t{1} << (7 * sizeLength)) - 1;
    const size_t bodyEnd =
        unknownSize ? end : std::min<uint64_t>(end, body + size);
    if (id == kSegment || id == kCluster || id == kBlockGroup) {
      DropBlockTimes(bytes, body, bodyEnd);
    } else if (id == kClusterTimestamp) {
      std::fill(bytes.begin() + body, bytes.begin() + bodyEnd, '\0');
    } else if (id == kSimpleBlock || id == kBlock) {
      const size_t time = body + NumberLength(bytes[body]);
      bytes[time] = bytes[time + 1] = '\xff';
    }
    at = bodyEnd;
  }
}

class UntimedMatroskaTest : public ScratchDir {};

// H.264 in Matroska whose reader gives every packet without timestamps,
// which ffmpeg copies: the packets are timed by their durations from 0.
TEST_F(UntimedMatroskaTest, RoundTrips) {
  const std::string timed = Path("timed.mkv");
  ASSERT_TRUE(
      RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                "-c:v libx264 -bf 0 -pix_fmt yuv420p",
                timed));
  std::string bytes = ReadFile(timed);
  DropBlockTimes(bytes, 0, bytes.size());
  const std::string untimed = Path("untimed.mkv");
  WriteFile(untimed, bytes);
  ASSERT_EQ(RunFfprobe("-show_entries packet=pts,dts -of csv=p=0 "
                       "-read_intervals %+#1",
                       untimed),
            "N/A,N/A\n");

  const RunOutcome run = EncryptCopy(untimed, Path("run"), ".mkv");
  EXPECT_EQ(run.outcome, Outcome::kRoundTrip) << run.code << " " << run.text;
}

}  // namespace
}  // namespace testing
}  // namespace tessor

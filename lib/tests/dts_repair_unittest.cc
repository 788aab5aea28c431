// Decoding timestamps repaired before a packet reaches the writer, as
// FFmpeg's own stream copy does, for strict and lenient muxers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "dts_repair.h"
#include "ffmpeg_ptr.h"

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
       {{0, 0}, {kNone, 40}}},
      {"no timestamps at all",
       "avi",
       {{kNone, kNone, 0}, {kNone, kNone, 0}},
       {{kNone, kNone}, {kNone, kNone}}},
      {"at the end of the range",
       "avi",
       {{kMax, kMax, kMax}, {0, 0, 0}, {kNone, kNone, 0}},
       {{kMax, kMax}, {kMax, kMax}, {kNone, kMax}}},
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
}  // namespace tessor

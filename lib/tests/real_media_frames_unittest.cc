// RealVideo frames handed to the RealMedia muxer without the slice table
// its reader adds, and nothing else touched.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ffmpeg_ptr.h"
#include "real_media_frames.h"

namespace tessor {
namespace {

// Nine bytes that Adapt strips from the front of an RV10 or RV20 packet bound for the rm muxer.
// The first case shows it: kOneSlice + "frame" comes back as "frame", and kOneSlice alone comes
// back empty.
const std::string kOneSlice("\0\1\0\0\0\0\0\0\0", 9);
// A 17-byte prefix that Adapt refuses for RV20, so the test never reads back the packet's bytes
// for it.
const std::string kTwoSlices("\1\1\0\0\0\0\0\0\0\1\0\0\0\4\0\0\0", 17);

// The muxer and codec set up the single output stream that Adapt works on. The written field is
// compared only when accepted is true.
struct FrameCase {
  const char* muxer;
  AVCodecID codec;
  std::string payload;
  bool accepted;
  std::string written;
};

TEST(RealMediaFrames, OneSliceLosesItsTable) {
  // A five-byte payload, shorter than kOneSlice, is refused. The last two cases show that Adapt
  // leaves the bytes unchanged when the stream is not RealVideo or the muxer is not rm.
  const FrameCase cases[] = {
      {"rm", AV_CODEC_ID_RV10, kOneSlice + "frame", true, "frame"},
      {"rm", AV_CODEC_ID_RV20, kOneSlice, true, ""},
      {"rm", AV_CODEC_ID_RV20, kTwoSlices + "framedata", false, ""},
      {"rm", AV_CODEC_ID_RV10, "short", false, ""},
      {"rm", AV_CODEC_ID_AC3, kOneSlice + "audio", true, kOneSlice + "audio"},
      {"matroska", AV_CODEC_ID_RV10, kOneSlice + "x", true, kOneSlice + "x"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(std::string(c.muxer) + " " + avcodec_get_name(c.codec));
    AVFormatContext* output = nullptr;
    ASSERT_GE(
        avformat_alloc_output_context2(&output, nullptr, c.muxer, nullptr), 0);
    avformat_new_stream(output, nullptr)->codecpar->codec_id = c.codec;
    // Built only after the stream and its codec id are in place on the output.
    const RealMediaFrames frames(*output);
    const PacketPtr packet(av_packet_alloc());
    ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(c.payload.size())),
              0);
    // av_new_packet sized the buffer to the payload exactly, so this copy fills it. Adapt then
    // changes data and size in place, and those are what the check reads back.
    c.payload.copy(reinterpret_cast<char*>(packet->data), c.payload.size());
    EXPECT_EQ(frames.Adapt(*packet), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->data),
                            packet->size),
                c.written);
    }
    avformat_free_context(output);
  }
}

}  // namespace
}  // namespace tessor

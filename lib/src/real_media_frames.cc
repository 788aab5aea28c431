/*
 * Strips the one-slice table that the RealMedia reader puts before each RealVideo frame, so the
 * RealMedia writer gets the bare frame. The constructor marks the RV10 and RV20 streams of a
 * RealMedia output, and Adapt looks up each packet's stream in that list.
 */
#include "real_media_frames.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include "codec_support.h"

namespace tessor {
namespace {

// Slice count minus one, then per slice a flag of 1 and its offset.
constexpr int kSingleSliceTableBytes = 9;

bool IsRealVideo(AVCodecID codec) {
  return codec == AV_CODEC_ID_RV10 || codec == AV_CODEC_ID_RV20;
}

}  // namespace

RealMediaFrames::RealMediaFrames(const AVFormatContext& output)
    : realVideo_(output.nb_streams, false) {
  if (!IsRealMediaOutput(output)) return;
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    realVideo_[i] = IsRealVideo(output.streams[i]->codecpar->codec_id);
  }
}

bool RealMediaFrames::Adapt(AVPacket& packet) const {
  if (packet.stream_index < 0 ||
      static_cast<size_t>(packet.stream_index) >= realVideo_.size() ||
      !realVideo_[packet.stream_index]) {
    return true;
  }
  // Only a table with first byte 0 (one slice), a little-endian flag of 1 and an offset of 0 is
  // accepted; any other frame has several slices.
  if (packet.size < kSingleSliceTableBytes || packet.data[0] != 0 ||
      AV_RL32(packet.data + 1) != 1 || AV_RL32(packet.data + 5) != 0) {
    return false;
  }
  packet.data += kSingleSliceTableBytes;
  packet.size -= kSingleSliceTableBytes;
  return true;
}

}  // namespace tessor

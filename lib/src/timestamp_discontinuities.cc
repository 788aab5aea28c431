/*
 * Keeps one running offset for every stream of an input whose format may hold timestamp jumps.
 * Apply first adds that offset to a packet's times. Then, for video and audio only, it compares
 * the packet's DTS in microseconds with where that stream's previous packet ended, or with the
 * file's last DTS for a stream's first packet. A jump past the threshold, or a step back past the
 * tolerance, is subtracted from the packet and folded into the offset for every later packet. The
 * state follows packets in the order Apply sees them.
 */
#include "timestamp_discontinuities.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/common.h>
#include <libavutil/mathematics.h>
}

namespace tessor {
namespace {

constexpr int64_t kNoTime = AV_NOPTS_VALUE;
// Besides a jump either way beyond kDiscontinuityJump, one back by more than
// a tenth of a second is a discontinuity, as in FFmpeg.
constexpr int64_t kBackwardTolerance = AV_TIME_BASE / 10;

// PASS_MINMAX hands INT64_MIN (AV_NOPTS_VALUE) and INT64_MAX back unchanged instead of rescaling
// them.
int64_t ToMicroseconds(int64_t value, AVRational timeBase) {
  return av_rescale_q_rnd(
      value, timeBase, AV_TIME_BASE_Q,
      static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// Damaged files may carry timestamps at the ends of the range, so every sum
// saturates.
bool BeyondThreshold(int64_t delta) {
  return delta < -kDiscontinuityJump || delta > kDiscontinuityJump;
}

bool IsMedia(const AVStream& stream) {
  const AVMediaType type = stream.codecpar->codec_type;
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

}  // namespace

TimestampDiscontinuities::TimestampDiscontinuities(const AVFormatContext& input)
    : input_(input),
      active_(input.iformat != nullptr &&
              (input.iformat->flags & AVFMT_TS_DISCONT)),
      streams_(input.nb_streams, Stream{kNoTime, kNoTime}),
      lastDts_(kNoTime) {}

// Example: the stream ended at 5.04 s and a packet says 100 s, so delta is 94.96 s. offset_ drops
// by that amount, and in a 1/90000 base DTS and PTS drop by 8546400 ticks, which puts the packet
// at 5.04 s.
void TimestampDiscontinuities::Shift(AVPacket& packet, int64_t delta) {
  offset_ = av_sat_sub64(offset_, delta);
  const AVRational timeBase = input_.streams[packet.stream_index]->time_base;
  const int64_t step = av_rescale_q(delta, AV_TIME_BASE_Q, timeBase);
  packet.dts = av_sat_sub64(packet.dts, step);
  if (packet.pts != kNoTime) packet.pts = av_sat_sub64(packet.pts, step);
}

void TimestampDiscontinuities::Apply(AVPacket& packet) {
  const int index = packet.stream_index;
  if (!active_ || index < 0 ||
      static_cast<unsigned>(index) >= input_.nb_streams) {
    return;
  }
  // A stream the probe did not see is judged from its first packet on.
  if (static_cast<size_t>(index) >= streams_.size()) {
    streams_.resize(index + 1, Stream{kNoTime, kNoTime});
  }
  const AVStream& stream = *input_.streams[index];
  const int64_t offset =
      av_rescale_q(offset_, AV_TIME_BASE_Q, stream.time_base);
  if (packet.dts != kNoTime) packet.dts = av_sat_add64(packet.dts, offset);
  if (packet.pts != kNoTime) packet.pts = av_sat_add64(packet.pts, offset);
  // A packet without a DTS is offset but leaves every stream's state as it was.
  if (packet.dts == kNoTime) return;

  Stream& state = streams_[index];
  const int64_t dts = ToMicroseconds(packet.dts, stream.time_base);
  if (IsMedia(stream)) {
    if (state.nextDts == kNoTime) {
      const int64_t delta = av_sat_sub64(dts, lastDts_);
      if (lastDts_ != kNoTime && BeyondThreshold(delta)) Shift(packet, delta);
    } else {
      const int64_t delta = av_sat_sub64(dts, state.nextDts);
      if (BeyondThreshold(delta) ||
          av_sat_add64(dts, kBackwardTolerance) < state.lastDts) {
        Shift(packet, delta);
      }
    }
  }
  const int64_t mended = ToMicroseconds(packet.dts, stream.time_base);
  const int64_t duration =
      packet.duration > 0 ? ToMicroseconds(packet.duration, stream.time_base)
                          : 0;
  // nextDts is where this packet ends; a packet without a positive duration ends where it starts.
  state = Stream{mended, av_sat_add64(mended, duration)};
  lastDts_ = mended;
}

}  // namespace tessor

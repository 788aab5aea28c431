#include "dts_repair.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

namespace tessor {
namespace {

constexpr int64_t kNoTime = AV_NOPTS_VALUE;

// Damaged files may carry timestamps at the ends of the range.
int64_t SaturatingAdd(int64_t value, int64_t step) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (step > 0 && value > kMax - step) return kMax;
  return value + step;
}

int64_t Median(int64_t a, int64_t b, int64_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

DtsRepair::DtsRepair(const AVFormatContext& output)
    : previous_(output.nb_streams, Previous{kNoTime, 0}),
      timestamped_(output.oformat != nullptr &&
                   !(output.oformat->flags & AVFMT_NOTIMESTAMPS)),
      equalAllowed_(output.oformat != nullptr &&
                    (output.oformat->flags & AVFMT_TS_NONSTRICT)) {
  reorders_.reserve(output.nb_streams);
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    reorders_.push_back(output.streams[i]->codecpar->video_delay > 0);
  }
}

void DtsRepair::Apply(AVPacket& packet) {
  if (!timestamped_ || packet.stream_index < 0 ||
      static_cast<size_t>(packet.stream_index) >= previous_.size()) {
    return;
  }
  Previous& previous = previous_[packet.stream_index];
  const bool known = previous.dts != kNoTime;
  // Without either timestamp the packet follows the previous one, the first
  // starting at 0, and is shown when it is decoded unless frames reorder.
  if (packet.dts == kNoTime && packet.pts == kNoTime) {
    packet.dts = known ? SaturatingAdd(previous.dts, previous.duration) : 0;
    if (!reorders_[packet.stream_index]) packet.pts = packet.dts;
  }
  // A missing DTS follows the previous packet, but never beyond the PTS.
  if (packet.dts == kNoTime) {
    if (!known) {
      packet.dts = packet.pts;
    } else {
      const int64_t next = SaturatingAdd(previous.dts, previous.duration);
      packet.dts = packet.pts == kNoTime ? next : std::min(packet.pts, next);
    }
  }
  // A frame cannot be shown before it is decoded: both become the middle
  // one of the PTS, the DTS and the earliest DTS that may follow the last.
  if (packet.dts != kNoTime && packet.pts != kNoTime &&
      packet.dts > packet.pts) {
    const int64_t guess =
        known ? Median(packet.pts, packet.dts, SaturatingAdd(previous.dts, 1))
              : packet.pts;
    packet.pts = packet.dts = guess;
  }
  if (packet.dts != kNoTime && known) {
    const int64_t least = SaturatingAdd(previous.dts, equalAllowed_ ? 0 : 1);
    if (packet.dts < least) {
      if (packet.pts != kNoTime && packet.pts >= packet.dts) {
        packet.pts = std::max(packet.pts, least);
      }
      packet.dts = least;
    }
  }
  if (packet.dts != kNoTime) {
    previous = Previous{packet.dts, packet.duration > 0 ? packet.duration : 0};
  }
}

}  // namespace tessor

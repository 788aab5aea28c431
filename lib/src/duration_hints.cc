#include "duration_hints.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

namespace tessor {
namespace {

// Far beyond a copy's container overhead or a header's misstated bit rate.
constexpr double kPlausibleGrowth = 64.0;
// So that a small input still allows a few seconds of any stream.
constexpr double kMinimumInputBytes = 1 << 20;

double TotalBitsPerSecond(const AVFormatContext& output) {
  double bits = 0.0;
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    bits += static_cast<double>(
        std::max<int64_t>(output.streams[i]->codecpar->bit_rate, 0));
  }
  return bits;
}

}  // namespace

void DropImplausibleDurations(AVFormatContext& output, int64_t inputSize) {
  const double bytesPerSecond = TotalBitsPerSecond(output) / 8.0;
  const double plausibleBytes =
      kPlausibleGrowth *
      std::max(static_cast<double>(inputSize), kMinimumInputBytes);
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    AVStream& stream = *output.streams[i];
    if (stream.duration <= 0 || stream.time_base.den <= 0) continue;
    const double seconds =
        static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    if (seconds * bytesPerSecond > plausibleBytes) {
      stream.duration = AV_NOPTS_VALUE;
    }
  }
}

}  // namespace tessor

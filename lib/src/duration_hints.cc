#include "duration_hints.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace tessor {
namespace {

// Far beyond a copy's container overhead or a header's misstated bit rate.
constexpr int64_t kPlausibleGrowth = 64;
// So that a small input still allows a few seconds of any stream.
constexpr int64_t kMinimumInputBytes = 1 << 20;

int64_t SaturatedSum(int64_t a, int64_t b) {
  return a > INT64_MAX - b ? INT64_MAX : a + b;
}

int64_t TotalBitsPerSecond(const AVFormatContext& output) {
  int64_t bits = 0;
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    bits = SaturatedSum(
        bits, std::max<int64_t>(output.streams[i]->codecpar->bit_rate, 0));
  }
  return bits;
}

// The most bits the output may plausibly carry, at most INT64_MAX.
int64_t PlausibleBits(int64_t inputSize) {
  const int64_t bytes = std::max(inputSize, kMinimumInputBytes);
  constexpr int64_t kFactor = kPlausibleGrowth * 8;
  return bytes > INT64_MAX / kFactor ? INT64_MAX : bytes * kFactor;
}

}  // namespace

// On integers, so that every build drops the same durations: a duration in
// time-base units is implausible above plausible bits × den ÷ (bits per
// second × num), and for whole numbers d > x exactly when d > floor(x),
// which two truncating divisions give.
void DropImplausibleDurations(AVFormatContext& output, int64_t inputSize) {
  const int64_t bitsPerSecond = TotalBitsPerSecond(output);
  if (bitsPerSecond == 0) return;
  const int64_t plausibleBits = PlausibleBits(inputSize);
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    AVStream& stream = *output.streams[i];
    const AVRational unit = stream.time_base;
    if (stream.duration <= 0 || unit.den <= 0 || unit.num <= 0) continue;
    const int64_t perNum = av_rescale_rnd(plausibleBits, unit.den,
                                          bitsPerSecond, AV_ROUND_DOWN);
    // INT64_MIN: a limit beyond 64 bits, which no duration passes.
    if (perNum != INT64_MIN && stream.duration > perNum / unit.num) {
      stream.duration = AV_NOPTS_VALUE;
    }
  }
}

}  // namespace tessor

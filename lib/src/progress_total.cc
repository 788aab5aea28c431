#include "progress_total.h"

#include <climits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tessor {
namespace {

constexpr int kUnknownSizeTotal = 10000;
constexpr int kLargeInputTotal = 100;
constexpr int kBytesPerStep = 32768;
constexpr int kSmallFileTotal = 1000;
constexpr double kDefaultFps = 25.0;
// Audio packets come on top of the frames.
constexpr int kAudioFactor = 5;

int Saturated(double count) {
  return count >= static_cast<double>(INT_MAX) ? INT_MAX
                                               : static_cast<int>(count);
}

// 0 when the stream holds no usable duration.
int FrameEstimate(const AVFormatContext& input, int videoStreamIndex,
                  int audioStreamIndex) {
  if (videoStreamIndex < 0 ||
      static_cast<unsigned>(videoStreamIndex) >= input.nb_streams) {
    return 0;
  }
  const AVStream* stream = input.streams[videoStreamIndex];
  if (stream == nullptr || stream->duration <= 0 ||
      stream->time_base.den <= 0) {
    return 0;
  }
  const double seconds =
      static_cast<double>(stream->time_base.num) / stream->time_base.den *
      static_cast<double>(stream->duration);
  if (!(seconds > 0.0)) return 0;
  const AVRational rate = stream->avg_frame_rate;
  const double fps = rate.num > 0 && rate.den > 0
                         ? static_cast<double>(rate.num) / rate.den
                         : kDefaultFps;
  const double frames = static_cast<double>(Saturated(fps * seconds));
  return audioStreamIndex < 0 ? static_cast<int>(frames)
                              : Saturated(frames * kAudioFactor);
}

}  // namespace

int ProgressTotal(const AVFormatContext& input, int videoStreamIndex,
                  int audioStreamIndex, int64_t fileSize) {
  if (fileSize < 0) return kUnknownSizeTotal;
  if (fileSize > kLargeInputBytes) return kLargeInputTotal;
  const int frames = FrameEstimate(input, videoStreamIndex, audioStreamIndex);
  if (frames != 0) return frames;
  const int bySize = static_cast<int>(fileSize / kBytesPerStep);
  return bySize != 0 ? bySize : kSmallFileTotal;
}

}  // namespace tessor

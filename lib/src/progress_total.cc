/*
 * Picks the total that a run's closing progress reports count toward, without reading a packet.
 * Inputs of unknown size or above 2 GiB get fixed totals. Otherwise the video stream's frame
 * estimate from its stored duration and frame rate is used, times five when there is audio.
 * Failing that, the total is one step per 32 KiB of file, and failing that, a fixed total for tiny
 * files.
 */
#include "progress_total.h"

#include <climits>

extern "C" {
#include <libavformat/avformat.h>
}

#include "truncated_count.h"

namespace tessor {
namespace {

constexpr int kUnknownSizeTotal = 10000;
constexpr int kLargeInputTotal = 100;
constexpr int kBytesPerStep = 32768;
constexpr int kSmallFileTotal = 1000;
constexpr AVRational kDefaultFps{25, 1};
// Audio packets come on top of the frames.
constexpr int kAudioFactor = 5;

// 0 when the stream holds no usable duration. Seconds × frame rate,
// truncated, in exact arithmetic.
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
  const AVRational unit = stream->time_base;
  const AVRational rate = stream->avg_frame_rate;
  const AVRational fps = rate.num > 0 && rate.den > 0 ? rate : kDefaultFps;
  // Duration in ticks times tick length times frame rate: 90000 ticks of 1/90000 at 30/1 fps give
  // 90000·30/90000 = 30 frames.
  const int frames = TruncatedCount(stream->duration,
                                    int64_t{unit.num} * fps.num,
                                    int64_t{unit.den} * fps.den);
  if (audioStreamIndex < 0) return frames;
  // Saturates instead of overflowing an int.
  return frames > INT_MAX / kAudioFactor ? INT_MAX : frames * kAudioFactor;
}

}  // namespace

int ProgressTotal(const AVFormatContext& input, int videoStreamIndex,
                  int audioStreamIndex, int64_t fileSize) {
  if (fileSize < 0) return kUnknownSizeTotal;
  if (fileSize > kLargeInputBytes) return kLargeInputTotal;
  const int frames = FrameEstimate(input, videoStreamIndex, audioStreamIndex);
  if (frames != 0) return frames;
  const int bySize = static_cast<int>(fileSize / kBytesPerStep);
  // A file under 32 KiB gives 0 steps by size, so it gets the small-file total.
  return bySize != 0 ? bySize : kSmallFileTotal;
}

}  // namespace tessor

// Timestamp resets and jumps of MPEG program and transport streams (two
// recordings joined, a reset clock) removed as FFmpeg's own stream copy
// removes them: a jump becomes an offset that carries on for every stream,
// so that what follows keeps its spacing instead of being squeezed against
// the packet before it.
#ifndef TESSOR_TIMESTAMP_DISCONTINUITIES_H
#define TESSOR_TIMESTAMP_DISCONTINUITIES_H

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace tessor {

// FFmpeg's default: in a format that may carry discontinuities, a jump of
// more than this either way (in AV_TIME_BASE units, 10 s) is one.
constexpr int64_t kDiscontinuityJump = 10 * int64_t{1000000};

class TimestampDiscontinuities {
 public:
  // Active only for inputs whose format may carry discontinuities.
  explicit TimestampDiscontinuities(const AVFormatContext& input);

  // packet is in its input stream's time base and numbering.
  void Apply(AVPacket& packet);

 private:
  // Times in AV_TIME_BASE units.
  struct Stream {
    int64_t lastDts;
    int64_t nextDts;
  };
  void Shift(AVPacket& packet, int64_t delta);

  const AVFormatContext& input_;
  bool active_;
  std::vector<Stream> streams_;
  int64_t offset_ = 0;
  int64_t lastDts_;  // of the file, any stream
};

}  // namespace tessor

#endif

// The total of a run's closing progress reports, estimated from the input's
// size and its video stream's stored duration and frame rate without reading
// a packet.
#ifndef TESSOR_PROGRESS_TOTAL_H
#define TESSOR_PROGRESS_TOTAL_H

#include <cstdint>

struct AVFormatContext;

namespace tessor {

// Above this an input is large: no estimate, and other muxer options.
constexpr int64_t kLargeInputBytes = 2147483648;  // 2 GiB

// fileSize is negative when the input's status could not be queried. A frame
// count beyond an int (a damaged file claiming an absurd duration) saturates.
int ProgressTotal(const AVFormatContext& input, int videoStreamIndex,
                  int audioStreamIndex, int64_t fileSize);

}  // namespace tessor

#endif

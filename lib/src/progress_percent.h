// The packet loop's progress: payload bytes written as a whole percentage of
// the input's size.
#ifndef TESSOR_PROGRESS_PERCENT_H
#define TESSOR_PROGRESS_PERCENT_H

#include <cstdint>

namespace tessor {

// Truncated and capped at 100, since payloads may outgrow the file's size
// estimate; 64-bit, so files above 4 GiB count right. fileSize is above 0.
inline int32_t WholePercent(int64_t bytesWritten, int64_t fileSize) {
  const int64_t percent = bytesWritten * 100 / fileSize;
  return percent > 100 ? 100 : static_cast<int32_t>(percent);
}

}  // namespace tessor

#endif

// Muxers reserve index room from the streams' durations and bit rates, which
// a damaged header claims at will: an AVI whose video frames last years made
// gigabytes of index out of a file of kilobytes. The output only copies the
// input's packets, so a duration under which the streams would carry far
// more bytes than the input holds is not handed to the muxer, which then
// takes the duration from the packets it writes.
#ifndef TESSOR_DURATION_HINTS_H
#define TESSOR_DURATION_HINTS_H

#include <cstdint>

struct AVFormatContext;

namespace tessor {

// inputSize is 0 when the input's size is unknown.
void DropImplausibleDurations(AVFormatContext& output, int64_t inputSize);

}  // namespace tessor

#endif

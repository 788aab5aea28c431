// The options a run writes its output header with, by muxer: fragmented
// MP4/MOV whose movie header waits for the first fragment, with fast start
// below 2 GiB; bounded Matroska clusters above.
#ifndef TESSOR_MUXER_OPTIONS_H
#define TESSOR_MUXER_OPTIONS_H

#include "ffmpeg_ptr.h"

namespace tessor {

// What the options depend on besides the muxer.
struct MuxerFacts {
  bool large = false;  // the input is above 2 GiB
  bool hevc = false;   // some input stream is HEVC
};

// muxerName may be null.
void SetMuxerOptions(Dictionary& options, const char* muxerName,
                     const MuxerFacts& facts);

}  // namespace tessor

#endif

// The options a run writes its output header with, by muxer: fragmented
// MP4/MOV with fast start below 2 GiB, bounded Matroska clusters above.
#ifndef TESSOR_MUXER_OPTIONS_H
#define TESSOR_MUXER_OPTIONS_H

#include "ffmpeg_ptr.h"

namespace tessor {

// muxerName may be null; large: the input is above 2 GiB; hevc: some input
// stream is HEVC.
void SetMuxerOptions(Dictionary& options, const char* muxerName, bool large,
                     bool hevc);

}  // namespace tessor

#endif

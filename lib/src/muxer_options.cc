#include "muxer_options.h"

#include <string>

namespace tessor {

void SetMuxerOptions(Dictionary& options, const char* muxerName,
                     const MuxerFacts& facts) {
  const std::string name = muxerName != nullptr ? muxerName : "";
  if (name == "mp4" || name == "mov") {
    // The movie header waits for the first fragment: only then does the
    // fragmented writer record each track's start (an edit list) instead of
    // starting every track at 0, which would move streams with B-frames or
    // audio priming against the others. It also takes the AC3 and E-AC3
    // sample descriptions and the cover art from the first packets.
    std::string flags = "frag_keyframe+empty_moov+delay_moov";
    if (!facts.large) flags += "+faststart";
    options.Set("movflags", flags.c_str());
    if (facts.large) options.Set("large_file", "1");
    if (facts.hevc) {
      options.Set("brand", "iso5");
      options.Set("frag_duration", "5000000");
    }
  } else if ((name == "matroska" || name == "webm") && facts.large) {
    options.Set("cluster_size_limit", "2M");
    options.Set("cluster_time_limit", "5000");
  }
}

}  // namespace tessor

#include "muxer_options.h"

#include <string>

namespace tessor {

void SetMuxerOptions(Dictionary& options, const char* muxerName,
                     const MuxerFacts& facts) {
  const std::string name = muxerName != nullptr ? muxerName : "";
  if (name == "mp4" || name == "mov") {
    std::string flags = "frag_keyframe+empty_moov";
    // The AC3 and E-AC3 sample descriptions come from their first packet,
    // so the movie header waits for the first fragment.
    if (facts.ac3) flags += "+delay_moov";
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

#include "muxer_options.h"

#include <string>

namespace tessor {

void SetMuxerOptions(Dictionary& options, const char* muxerName, bool large,
                     bool hevc) {
  const std::string name = muxerName != nullptr ? muxerName : "";
  if (name == "mp4" || name == "mov") {
    options.Set("movflags", "frag_keyframe+empty_moov");
    if (large) {
      options.Set("large_file", "1");
    } else {
      options.Set("movflags", "frag_keyframe+empty_moov+faststart");
    }
    if (hevc) {
      options.Set("brand", "iso5");
      options.Set("frag_duration", "5000000");
    }
  } else if ((name == "matroska" || name == "webm") && large) {
    options.Set("cluster_size_limit", "2M");
    options.Set("cluster_time_limit", "5000");
  }
}

}  // namespace tessor

// Decoding timestamps as a muxer accepts them. A copy rescaled into a
// coarser time base, a reader that reports a B-frame's DTS above its PTS, or
// a file whose timestamps jump back would otherwise make the writer refuse
// the packet; the payloads stay as they are, only the timestamps move. A
// stream whose packets carry no timestamps at all is timed from 0 on by their
// durations.
#ifndef TESSOR_DTS_REPAIR_H
#define TESSOR_DTS_REPAIR_H

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace tessor {

class DtsRepair {
 public:
  // Remembers the output's streams, which of them reorder frames, and
  // whether its muxer takes equal DTS.
  explicit DtsRepair(const AVFormatContext& output);

  // packet is already in its output stream's time base and numbering.
  void Apply(AVPacket& packet);

 private:
  struct Previous {
    int64_t dts;
    int64_t duration;
  };
  std::vector<Previous> previous_;
  // A frame of such a stream is shown later than it is decoded, so its PTS
  // cannot be taken from its DTS.
  std::vector<bool> reorders_;
  bool timestamped_;
  bool equalAllowed_;
};

}  // namespace tessor

#endif

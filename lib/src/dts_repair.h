// Decoding timestamps as a muxer accepts them. A copy rescaled into a
// coarser time base, a reader that reports a B-frame's DTS above its PTS, or
// a file whose timestamps jump back would otherwise make the writer refuse
// the packet; the payloads stay as they are, only the timestamps move.
#ifndef TESSOR_DTS_REPAIR_H
#define TESSOR_DTS_REPAIR_H

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace tessor {

class DtsRepair {
 public:
  // Remembers the output's streams and whether its muxer takes equal DTS.
  explicit DtsRepair(const AVFormatContext& output);

  // packet is already in its output stream's time base and numbering.
  void Apply(AVPacket& packet);

 private:
  struct Previous {
    int64_t dts;
    int64_t duration;
  };
  std::vector<Previous> previous_;
  bool timestamped_;
  bool equalAllowed_;
};

}  // namespace tessor

#endif

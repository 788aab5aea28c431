// AAC with ADTS headers, as transport streams carry it, into an MP4-family
// or FLV output: those muxers store raw frames under a configuration
// record. FFmpeg's stream copy strips the headers with its aac_adtstoasc
// filter; the run does the same to the plain packets, before the scramble,
// and takes the record from the first packet before anything is written.
#ifndef TESSOR_ADTS_HEADERS_H
#define TESSOR_ADTS_HEADERS_H

#include <vector>

#include "ffmpeg_ptr.h"

namespace tessor {

// Gives every output stream whose headers are to be stripped the
// configuration record of its input stream's first packet; one whose
// record cannot be made stays without.
void TakeAdtsConfigurations(const AVFormatContext& input,
                            AVFormatContext& output,
                            const std::vector<int>& streamMap);

class AdtsHeaders {
 public:
  AdtsHeaders(const AVFormatContext& input, const AVFormatContext& output,
              const std::vector<int>& streamMap);

  // packet is in its input stream's numbering; false when its header
  // cannot be stripped.
  bool Strip(AVPacket& packet);

 private:
  // By input stream; a stream whose headers go but that has no filter
  // fails its packets.
  std::vector<bool> strips_;
  std::vector<BsfPtr> filters_;
};

}  // namespace tessor

#endif

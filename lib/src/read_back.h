// The safety net before a source is deleted: the finished output, demuxed
// again without parsers and without decoding, must hold for every video and
// audio stream the packets and payload bytes the packet loop wrote. A muxer that
// rewrote, merged or dropped enciphered payloads shows here, whichever
// codec or container it was.
#ifndef TESSOR_READ_BACK_H
#define TESSOR_READ_BACK_H

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVFormatContext;

namespace tessor {

// What the loop wrote into one output stream, counted as the output's
// reader should give it back.
struct StreamTally {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  int64_t packets = 0;
  int64_t bytes = 0;
};

// One zeroed tally per stream of the output (none without an output), of
// that stream's type.
std::vector<StreamTally> EmptyTallies(const AVFormatContext* output);

// True when the file at path (UTF-8) reads back as the tallies say.
bool OutputReadsBackAsWritten(const std::string& path,
                              const std::vector<StreamTally>& written);

}  // namespace tessor

#endif

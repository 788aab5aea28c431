// The first packet of one input stream, for checks that must see a payload
// before any file is written. It is read by a reader of its own, so that the
// run's reader keeps its place and every packet its probe read ahead.
#ifndef TESSOR_FIRST_PACKET_H
#define TESSOR_FIRST_PACKET_H

#include <string>

struct AVFormatContext;

namespace tessor {

// False when the file cannot be read again as input was, or when that
// stream has no packet among the first few thousand.
bool ReadFirstPacket(const AVFormatContext& input, int streamIndex,
                     std::string& payload);

}  // namespace tessor

#endif

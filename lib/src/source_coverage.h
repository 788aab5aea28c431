// Whether an output holds everything its source held, so that the source
// may go: every stream whose packets were read has an output stream, and
// every attachment was carried.
#ifndef TESSOR_SOURCE_COVERAGE_H
#define TESSOR_SOURCE_COVERAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;

namespace tessor {

// The input streams whose content the output lacks, by the stream map and
// the packets the loop read without an output stream for them, named and
// joined for the run's notice; empty when the output holds it all. What the
// output's muxer makes again (a MOV timecode track from the timecode the
// output keeps) and a DVD's navigation packets, which serve only the disc's
// menus, are not missed.
std::u16string StreamsLeftOut(const AVFormatContext& input,
                              const AVFormatContext& output,
                              const std::vector<int>& streamMap,
                              const std::vector<int64_t>& unwrittenPackets);

// The notice of a run that keeps its source because of what StreamsLeftOut
// named.
std::u16string KeptSourceNotice(const std::u16string& streamsLeftOut);

}  // namespace tessor

#endif

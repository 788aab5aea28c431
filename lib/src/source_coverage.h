// Whether an output holds everything its source held, so that the source
// may go: every stream whose packets were read has an output stream, every
// attachment was carried, and the output's reader gives the source's
// chapters.
#ifndef TESSOR_SOURCE_COVERAGE_H
#define TESSOR_SOURCE_COVERAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "chapter_marks.h"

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

// The source's chapters and where its content ends (in AV_TIME_BASE units,
// 0 when unknown), taken before the input is closed.
struct SourceChapters {
  std::vector<ChapterMark> marks;
  int64_t contentEnd = 0;
};

SourceChapters ChaptersOfSource(const AVFormatContext& input);

// "N 个章节" (N the source's count) unless the output's reader gave the
// source's chapters back: as many, each with its title, start and end, in
// the source's order; empty when they agree or the source has none.
std::u16string ChaptersLeftOut(const SourceChapters& source,
                               std::vector<ChapterMark> read);

// What StreamsLeftOut and ChaptersLeftOut named, joined for the notice.
std::u16string ContentLeftOut(const std::u16string& streams,
                              const std::u16string& chapters);

// The notice of a run that keeps its source because of what ContentLeftOut
// named.
std::u16string KeptSourceNotice(const std::u16string& leftOut);

}  // namespace tessor

#endif

// A file's chapters as its reader gives them: times and titles, kept apart
// from the context, which is closed before they are compared.
#ifndef TESSOR_CHAPTER_MARKS_H
#define TESSOR_CHAPTER_MARKS_H

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFormatContext;

namespace tessor {

struct ChapterMark {
  AVRational timeBase{0, 1};
  int64_t start = 0;
  int64_t end = 0;    // AV_NOPTS_VALUE where the reader leaves it unknown
  std::string title;  // empty without a "title" entry
};

// The chapters in the reader's order.
std::vector<ChapterMark> ChapterMarks(const AVFormatContext& file);

}  // namespace tessor

#endif

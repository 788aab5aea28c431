/*
 * Copies each chapter's time base, start, end and title out of a format context into plain values,
 * an absent title becoming empty.
 */
#include "chapter_marks.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "metadata_value.h"

namespace tessor {

std::vector<ChapterMark> ChapterMarks(const AVFormatContext& file) {
  std::vector<ChapterMark> marks;
  marks.reserve(file.nb_chapters);
  // A file without chapters gives an empty vector.
  for (unsigned i = 0; i < file.nb_chapters; ++i) {
    const AVChapter& chapter = *file.chapters[i];
    const char* title = MetadataValue(chapter.metadata, "title");
    marks.push_back({chapter.time_base, chapter.start, chapter.end,
                     title != nullptr ? title : ""});
  }
  return marks;
}

}  // namespace tessor

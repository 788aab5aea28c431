#include "source_coverage.h"

#include <algorithm>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/timecode.h>
}

#include "metadata_value.h"
#include "platform.h"
#include "stream_name.h"

namespace tessor {
namespace {

constexpr uint32_t kTimecodeTag = MKTAG('t', 'm', 'c', 'd');

bool IsCarried(const std::vector<int>& map, size_t index) {
  return index < map.size() && map[index] >= 0;
}

// The MOV and MP4 writers make a timecode track for each video stream from
// the file's timecode, else from the stream's own, where it reads as a
// timecode at the stream's frame rate.
bool MakesTimecodeTrack(const AVFormatContext& output, const char* timecode) {
  const char* name = output.oformat->name;
  if (timecode == nullptr || name == nullptr ||
      (std::strcmp(name, "mov") != 0 && std::strcmp(name, "mp4") != 0)) {
    return false;
  }
  const char* global = MetadataValue(output.metadata, "timecode");
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    const AVStream& stream = *output.streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const char* kept =
        global != nullptr ? global : MetadataValue(stream.metadata, "timecode");
    AVTimecode parsed;
    if (kept != nullptr && std::strcmp(kept, timecode) == 0 &&
        av_timecode_init_from_string(&parsed, stream.avg_frame_rate, kept,
                                     nullptr) >= 0) {
      return true;
    }
  }
  return false;
}

bool IsMadeAgainOrMenuOnly(const AVStream& stream,
                           const AVFormatContext& output) {
  const AVCodecParameters& par = *stream.codecpar;
  if (par.codec_id == AV_CODEC_ID_DVD_NAV) return true;
  return par.codec_type == AVMEDIA_TYPE_DATA && par.codec_tag == kTimecodeTag &&
         MakesTimecodeTrack(output, MetadataValue(stream.metadata, "timecode"));
}

// An attachment has no packets: not carried, it is lost. Another stream is
// lost when packets of it were read; one that yields none (a chapter text
// track its reader hides behind the chapters) lacks nothing.
bool IsLeftOut(const AVFormatContext& input, const AVFormatContext& output,
               const std::vector<int>& map,
               const std::vector<int64_t>& unwritten, size_t index) {
  if (IsCarried(map, index)) return false;
  const AVStream& stream = *input.streams[index];
  const bool read = index < unwritten.size() && unwritten[index] > 0;
  if (!read && stream.codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT) {
    return false;
  }
  return !IsMadeAgainOrMenuOnly(stream, output);
}

bool IsValid(AVRational base) { return base.num > 0 && base.den > 0; }

uint64_t Distance(int64_t a, int64_t b) {
  return a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
               : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

// A writer stores a time in its own time base, rounded: two times agree when
// they lie less than one tick of the coarser base apart.
bool SameTime(int64_t a, AVRational aBase, int64_t b, AVRational bBase) {
  if (!IsValid(aBase) || !IsValid(bBase)) {
    return a == b && av_cmp_q(aBase, bBase) == 0;
  }
  const bool aFiner = av_cmp_q(aBase, bBase) < 0;
  const AVRational fine = aFiner ? aBase : bBase;
  const AVRational coarse = aFiner ? bBase : aBase;
  const int64_t x = av_rescale_q(a, aBase, fine);
  const int64_t y = av_rescale_q(b, bBase, fine);
  // av_rescale_q's answer to an overflow.
  if (x == INT64_MIN || y == INT64_MIN) return x == y;
  return Distance(x, y) < static_cast<uint64_t>(av_rescale_q(1, coarse, fine));
}

bool SameChapter(const ChapterMark& source, const ChapterMark& read) {
  return source.title == read.title &&
         SameTime(source.start, source.timeBase, read.start, read.timeBase) &&
         SameTime(source.end, source.timeBase, read.end, read.timeBase);
}

// An end the reader left unknown, as FFmpeg's avformat_find_stream_info
// (which the read-back does not call) fills it: the next chapter's start,
// by start order, where that lies after the chapter's start and before the
// content's end; else the content's end; else the chapter's start. The
// output holds the source's packets, so its content ends where the
// source's does. What such an end compares is whether the source's chapter
// ran on into the next one, the last to the end of the content: where it
// did not, an output that stores only starts (ASF markers, an MP4's chpl
// box) has lost its end.
void FillUnknownEnds(std::vector<ChapterMark>& marks, int64_t contentEnd) {
  std::vector<size_t> order(marks.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return av_compare_ts(marks[a].start, marks[a].timeBase, marks[b].start,
                         marks[b].timeBase) < 0;
  });
  for (size_t k = 0; k < order.size(); ++k) {
    ChapterMark& mark = marks[order[k]];
    if (mark.end != AV_NOPTS_VALUE) continue;
    int64_t end = contentEnd > 0
                      ? av_rescale_q(contentEnd, AV_TIME_BASE_Q, mark.timeBase)
                      : INT64_MAX;
    if (k + 1 < order.size()) {
      const ChapterMark& next = marks[order[k + 1]];
      const int64_t nextStart =
          av_rescale_q(next.start, next.timeBase, mark.timeBase);
      if (nextStart > mark.start && nextStart < end) end = nextStart;
    }
    mark.end = (end == INT64_MAX || end < mark.start) ? mark.start : end;
  }
}

bool SameChapters(const std::vector<ChapterMark>& source,
                  const std::vector<ChapterMark>& read) {
  return source.size() == read.size() &&
         std::equal(source.begin(), source.end(), read.begin(), SameChapter);
}

}  // namespace

std::u16string StreamsLeftOut(const AVFormatContext& input,
                              const AVFormatContext& output,
                              const std::vector<int>& streamMap,
                              const std::vector<int64_t>& unwrittenPackets) {
  std::u16string names;
  for (size_t i = 0; i < input.nb_streams; ++i) {
    if (!IsLeftOut(input, output, streamMap, unwrittenPackets, i)) continue;
    if (!names.empty()) names += u"、";
    const AVCodecParameters& par = *input.streams[i]->codecpar;
    names += StreamName(par.codec_type, par.codec_id, i);
  }
  return names;
}

SourceChapters ChaptersOfSource(const AVFormatContext& input) {
  SourceChapters chapters;
  chapters.marks = ChapterMarks(input);
  // FFmpeg's end of the content, as it fills unknown chapter ends.
  const int64_t start =
      input.start_time == AV_NOPTS_VALUE ? 0 : input.start_time;
  if (input.duration > 0 && input.start_time < INT64_MAX - input.duration) {
    chapters.contentEnd = input.duration + start;
  }
  return chapters;
}

std::u16string ChaptersLeftOut(const SourceChapters& source,
                               std::vector<ChapterMark> read) {
  if (source.marks.empty()) return std::u16string();
  FillUnknownEnds(read, source.contentEnd);
  if (SameChapters(source.marks, read)) return std::u16string();
  return Utf8ToWide(std::to_string(source.marks.size())) + u" 个章节";
}

std::u16string ContentLeftOut(const std::u16string& streams,
                              const std::u16string& chapters) {
  if (streams.empty() || chapters.empty()) return streams + chapters;
  return streams + u"、" + chapters;
}

std::u16string KeptSourceNotice(const std::u16string& leftOut) {
  return u"输出未包含源文件的全部内容（" + leftOut + u" 未写入），已保留源文件";
}

}  // namespace tessor

#include "source_coverage.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/timecode.h>
}

#include "metadata_value.h"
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

std::u16string KeptSourceNotice(const std::u16string& streamsLeftOut) {
  return u"输出未包含源文件的全部内容（" + streamsLeftOut +
         u" 未写入），已保留源文件";
}

}  // namespace tessor

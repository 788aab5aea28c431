#include "codec_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tessor {

bool IsCodecSupportedByOutput(const AVFormatContext* output,
                              const AVStream* stream) {
  if (output == nullptr || output->oformat == nullptr || stream == nullptr ||
      stream->codecpar == nullptr ||
      stream->codecpar->codec_id == AV_CODEC_ID_NONE) {
    return false;
  }
  const AVMediaType type = stream->codecpar->codec_type;
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO &&
      type != AVMEDIA_TYPE_SUBTITLE) {
    return false;
  }
  const int answer = avformat_query_codec(
      output->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL);
  return answer > 0 || answer == AVERROR_PATCHWELCOME;
}

}  // namespace tessor

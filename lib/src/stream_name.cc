/*
 * Builds the label the run's texts give a stream: a kind word that carries its own trailing space,
 * the decimal index, then FFmpeg's codec name in parentheses, all in UTF-16.
 */
#include "stream_name.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform.h"

namespace tessor {
namespace {

const char16_t* KindName(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return u"视频流 ";
    case AVMEDIA_TYPE_AUDIO:
      return u"音频流 ";
    case AVMEDIA_TYPE_SUBTITLE:
      return u"字幕流 ";
    case AVMEDIA_TYPE_DATA:
      return u"数据流 ";
    case AVMEDIA_TYPE_ATTACHMENT:
      return u"附件流 ";
    default:
      // Any other media type, an unknown one included, gets the bare word.
      return u"流 ";
  }
}

}  // namespace

std::u16string StreamName(AVMediaType type, AVCodecID codec, size_t index) {
  return KindName(type) + Utf8ToWide(std::to_string(index)) + u" (" +
         Utf8ToWide(avcodec_get_name(codec)) + u")";
}

}  // namespace tessor

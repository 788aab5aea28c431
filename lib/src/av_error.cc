/*
 * Turns an FFmpeg error code into UTF-16 text, with fixed texts for out-of-memory and for an empty
 * description.
 */
#include "av_error.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

#include "platform.h"

namespace tessor {

std::u16string GetAVErrorDescription(int code) {
  char buffer[64] = {};
  av_strerror(code, buffer, sizeof(buffer));
  if (code == AVERROR(ENOMEM)) {
    return u"内存不足(ENOMEM)，请尝试关闭其他应用或增加系统可用内存";
  }
  const std::u16string text = Utf8ToWide(buffer);
  return text.empty() ? u"未知错误" : text;
}

}  // namespace tessor

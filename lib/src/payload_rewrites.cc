#include "payload_rewrites.h"

#include <cstring>
#include <initializer_list>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "codec_support.h"
#include "extension_tables.h"
#include "platform.h"

namespace tessor {
namespace {

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (std::strcmp(name, candidate) == 0) return true;
  }
  return false;
}

bool IsMp4Family(const char* muxer) {
  return IsOneOf(muxer,
                 {"mp4", "mov", "3gp", "3g2", "ipod", "psp", "ismv", "f4v"});
}

bool IsMatroska(const char* muxer) {
  return IsOneOf(muxer, {"matroska", "webm"});
}

// "<kind><index> (<codec>)<form>不能加密写入 <muxer> 容器：<reason>".
std::u16string Refusal(const char16_t* kind, const AVStream& stream,
                       int inputIndex, const char16_t* form, const char* muxer,
                       const char16_t* reason) {
  return kind + Utf8ToWide(std::to_string(inputIndex)) + u" (" +
         Utf8ToWide(avcodec_get_name(stream.codecpar->codec_id)) + u")" + form +
         u"不能加密写入 " + Utf8ToWide(muxer) + u" 容器：" + reason;
}

}  // namespace

std::u16string VideoRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex) {
  const char* muxer = output.oformat->name;
  if (!IsMp4Family(muxer) && !IsMatroska(muxer)) return std::u16string();
  const AVCodecParameters& par = *stream.codecpar;
  if (par.codec_id == AV_CODEC_ID_AV1) {
    return Refusal(u"视频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会解析并改写AV1数据");
  }
  // Without a configuration record the MP4 muxer takes the first packet for
  // the parameter sets and converts every packet from start-code form; the
  // Matroska muxer converts them too or, with the parameter sets dropped in
  // copying, cannot write its header.
  const bool h26x =
      par.codec_id == AV_CODEC_ID_H264 || par.codec_id == AV_CODEC_ID_HEVC;
  if (h26x && !HasConfigurationRecord(par)) {
    return Refusal(u"视频流 ", stream, inputIndex, u" 为起始码格式，", muxer,
                   u"该容器会把起始码改写为长度前缀");
  }
  return std::u16string();
}

std::u16string AudioRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex,
                                   int scrambleType) {
  const char* muxer = output.oformat->name;
  const AVCodecID codec = stream.codecpar->codec_id;
  // The partial scramble leaves an AC-3 frame header readable.
  if ((codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3) &&
      scrambleType == ScrambleWholePacket && IsMp4Family(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会读取帧头并丢弃无法解析的数据包");
  }
  if (codec == AV_CODEC_ID_PCM_DVD && IsProgramStreamMuxer(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会改写每个数据包的前3个字节");
  }
  return std::u16string();
}

}  // namespace tessor

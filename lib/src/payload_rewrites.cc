#include "payload_rewrites.h"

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

// The sample rates FFmpeg's FLV writer can name in its audio tags; it
// refuses its header for any other.
bool FlvTakesSampleRate(const AVCodecParameters& codec) {
  switch (codec.codec_id) {
    case AV_CODEC_ID_AAC:
      return true;
    case AV_CODEC_ID_SPEEX:
      return codec.sample_rate == 16000 && codec.ch_layout.nb_channels == 1;
    default:
      break;
  }
  switch (codec.sample_rate) {
    case 44100:
    case 22050:
    case 11025:
      return true;
    case 48000:
      return codec.codec_id == AV_CODEC_ID_MP3;
    case 16000:
    case 8000:
    case 5512:
      return codec.codec_id != AV_CODEC_ID_MP3;
    default:
      return false;
  }
}

// Audio blocks in the frame that opens payload: an E-AC-3 header names 1,
// 2, 3 or 6; an AC-3 frame (bitstream id up to 10) always holds 6. 0 when
// payload opens with no frame.
int FrameBlocks(const std::string& payload) {
  constexpr int kFullFrame = 6;
  constexpr int kBlocksByCode[] = {1, 2, 3, 6};
  if (payload.size() < 6 || static_cast<uint8_t>(payload[0]) != 0x0b ||
      static_cast<uint8_t>(payload[1]) != 0x77) {
    return 0;
  }
  const auto rateAndBlocks = static_cast<uint8_t>(payload[4]);
  const int bitstreamId = static_cast<uint8_t>(payload[5]) >> 3;
  // A sample-rate code of 3 leaves room for no block code: six blocks.
  if (bitstreamId <= 10 || (rateAndBlocks >> 6) == 3) return kFullFrame;
  return kBlocksByCode[(rateAndBlocks >> 4) & 3];
}

bool JoinsFrames(const char* muxer, const AVCodecParameters& par,
                 const std::string& firstPacket) {
  if (par.codec_id != AV_CODEC_ID_EAC3 || !IsMp4FamilyMuxer(muxer)) {
    return false;
  }
  const int blocks = FrameBlocks(firstPacket);
  return blocks > 0 && blocks < 6;
}

// "<kind><index> (<codec>)<form>不能加密写入 <muxer> 容器：<reason>".
std::u16string Refusal(const char16_t* kind, const AVStream& stream,
                       int inputIndex, const std::u16string& form,
                       const char* muxer,
                       const char16_t* reason) {
  return kind + Utf8ToWide(std::to_string(inputIndex)) + u" (" +
         Utf8ToWide(avcodec_get_name(stream.codecpar->codec_id)) + u")" + form +
         u"不能加密写入 " + Utf8ToWide(muxer) + u" 容器：" + reason;
}

}  // namespace

std::u16string VideoRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex) {
  const char* muxer = output.oformat->name;
  const AVCodecParameters& par = *stream.codecpar;
  if (!IsMp4FamilyMuxer(muxer) && !IsMatroskaMuxer(muxer)) {
    return std::u16string();
  }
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

bool NeedsFirstAudioPacket(const AVFormatContext& output,
                           const AVStream& stream) {
  return stream.codecpar->codec_id == AV_CODEC_ID_EAC3 &&
         IsMp4FamilyMuxer(output.oformat->name);
}

std::u16string AudioRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex,
                                   int scrambleType,
                                   const std::string& firstPacket) {
  const char* muxer = output.oformat->name;
  const AVCodecParameters& par = *stream.codecpar;
  const AVCodecID codec = par.codec_id;
  // The partial scramble leaves an AC-3 frame header readable.
  if ((codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3) &&
      scrambleType == ScrambleWholePacket && IsMp4FamilyMuxer(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会读取帧头并丢弃无法解析的数据包");
  }
  if (JoinsFrames(muxer, par, firstPacket)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" 每帧不足6个音频块，",
                   muxer, u"该容器会把多个帧合并为一个数据包");
  }
  // The frame type is the first byte, which only the whole-packet scramble
  // changes.
  if ((codec == AV_CODEC_ID_AMR_NB || codec == AV_CODEC_ID_AMR_WB) &&
      scrambleType == ScrambleWholePacket && IsMp4FamilyMuxer(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"加扰会改变帧类型字节，该容器按它计算帧数");
  }
  // Without a configuration record, which the run takes from the first
  // packet when it can, the packets carry ADTS headers.
  if (codec == AV_CODEC_ID_AAC && par.extradata_size <= 0 &&
      StoresRawAac(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" 为ADTS格式，", muxer,
                   u"该容器需要去掉每个数据包的ADTS帧头");
  }
  if (IsFlvMuxer(muxer) && !FlvTakesSampleRate(par)) {
    return Refusal(u"音频流 ", stream, inputIndex,
                   u" 采样率为 " + Utf8ToWide(std::to_string(par.sample_rate)) +
                       u"，",
                   muxer, u"该容器不能标明这个采样率");
  }
  if (codec == AV_CODEC_ID_WAVPACK && IsMatroskaMuxer(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会去掉每个块的块头，读取时重建的块头缺少被加扰的字节");
  }
  if (codec == AV_CODEC_ID_PCM_DVD && IsProgramStreamMuxer(muxer)) {
    return Refusal(u"音频流 ", stream, inputIndex, u" ", muxer,
                   u"该容器会改写每个数据包的前3个字节");
  }
  return std::u16string();
}

}  // namespace tessor

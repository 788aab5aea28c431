#include "codec_support.h"

#include <algorithm>
#include <cstring>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "metadata_value.h"

namespace tessor {
namespace {

// What that writer stores under a stream id of its own; it refuses other
// audio in its header, and it has no place for the parameter sets of
// length-prefixed H.264, which live only in the extradata.
bool ProgramStreamWrites(const AVCodecParameters& codec) {
  switch (codec.codec_id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_DTS:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_DVD:
    case AV_CODEC_ID_DVD_SUBTITLE:
      return true;
    case AV_CODEC_ID_H264:
      return !HasAvcConfigurationRecord(codec);
    default:
      return false;
  }
}

bool HoldsStreamOfType(const AVFormatContext& output, AVMediaType type) {
  for (unsigned i = 0; i < output.nb_streams; ++i) {
    if (output.streams[i]->codecpar->codec_type == type) return true;
  }
  return false;
}

// FFmpeg's RealMedia writer stores these payloads as they are, without the
// set-up bytes other RealMedia codecs need, and one stream of each kind.
bool RealMediaWrites(const AVFormatContext& output,
                     const AVCodecParameters& codec) {
  if (codec.codec_id != AV_CODEC_ID_RV10 &&
      codec.codec_id != AV_CODEC_ID_RV20 && codec.codec_id != AV_CODEC_ID_AC3) {
    return false;
  }
  return !HoldsStreamOfType(output, codec.codec_type);
}

// FFmpeg's FLV writer refuses its header for a second video or audio
// stream.
bool FlvWrites(const AVFormatContext& output, const AVCodecParameters& codec) {
  return codec.codec_type == AVMEDIA_TYPE_SUBTITLE ||
         !HoldsStreamOfType(output, codec.codec_type);
}

// FFmpeg's MOV writer stores no cover: it writes the picture nowhere and
// leaves an empty track of no known codec behind. The MP4 writer keeps one
// when its movie header waits for the first fragment.
bool StoresAttachedPicture(const AVOutputFormat& muxer) {
  return std::strcmp(muxer.name, "mov") != 0;
}

template <size_t N>
bool IsNamed(const char* muxerName, const char* const (&names)[N]) {
  return muxerName != nullptr &&
         std::any_of(std::begin(names), std::end(names), [&](const char* name) {
           return std::strcmp(muxerName, name) == 0;
         });
}

bool HasMetadata(const AVStream& stream, const char* key) {
  const char* value = MetadataValue(stream.metadata, key);
  return value != nullptr && value[0] != 0;
}

// Only the Matroska writer stores attachments (WebM's refuses them), and its
// header fails on one without a file name or MIME type; their codec id may
// be none, as the reader gives an unknown MIME type.
bool StoresAttachment(const AVOutputFormat& muxer, const AVStream& stream) {
  return muxer.name != nullptr && std::strcmp(muxer.name, "matroska") == 0 &&
         stream.codecpar->extradata_size > 0 &&
         HasMetadata(stream, "filename") && HasMetadata(stream, "mimetype");
}

}  // namespace

bool IsMp4FamilyMuxer(const char* muxerName) {
  static const char* const kNames[] = {"mp4",  "mov", "3gp",  "3g2",
                                       "ipod", "psp", "ismv", "f4v"};
  return IsNamed(muxerName, kNames);
}

bool IsProgramStreamMuxer(const char* muxerName) {
  static const char* const kNames[] = {"mpeg", "vob", "dvd", "svcd", "vcd"};
  return IsNamed(muxerName, kNames);
}

bool IsMatroskaMuxer(const char* muxerName) {
  static const char* const kNames[] = {"matroska", "webm"};
  return IsNamed(muxerName, kNames);
}

bool IsFlvMuxer(const char* muxerName) {
  return muxerName != nullptr && std::strcmp(muxerName, "flv") == 0;
}

bool StoresRawAac(const char* muxerName) {
  return IsMp4FamilyMuxer(muxerName) || IsFlvMuxer(muxerName);
}

bool IsRealMediaOutput(const AVFormatContext& output) {
  return output.oformat != nullptr && output.oformat->name != nullptr &&
         std::strcmp(output.oformat->name, "rm") == 0;
}

bool HasConfigurationRecord(const AVCodecParameters& codec) {
  constexpr uint8_t kConfigurationVersion = 1;
  return codec.extradata_size > 0 && codec.extradata != nullptr &&
         codec.extradata[0] == kConfigurationVersion;
}

bool HasAvcConfigurationRecord(const AVCodecParameters& codec) {
  return codec.codec_id == AV_CODEC_ID_H264 && HasConfigurationRecord(codec);
}

bool IsCodecSupportedByOutput(const AVFormatContext* output,
                              const AVStream* stream) {
  if (output == nullptr || output->oformat == nullptr || stream == nullptr ||
      stream->codecpar == nullptr) {
    return false;
  }
  const AVMediaType type = stream->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_ATTACHMENT) {
    return StoresAttachment(*output->oformat, *stream);
  }
  if (stream->codecpar->codec_id == AV_CODEC_ID_NONE) return false;
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO &&
      type != AVMEDIA_TYPE_SUBTITLE) {
    return false;
  }
  if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
      !StoresAttachedPicture(*output->oformat)) {
    return false;
  }
  if (IsRealMediaOutput(*output)) {
    return RealMediaWrites(*output, *stream->codecpar);
  }
  const int answer = avformat_query_codec(
      output->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL);
  if (IsFlvMuxer(output->oformat->name)) {
    return answer > 0 && FlvWrites(*output, *stream->codecpar);
  }
  if (answer != AVERROR_PATCHWELCOME) return answer > 0;
  return IsProgramStreamMuxer(output->oformat->name) &&
         ProgramStreamWrites(*stream->codecpar);
}

}  // namespace tessor

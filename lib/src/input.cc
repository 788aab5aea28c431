// Opening the input, checking the chosen streams and repairing what a run
// can fill in itself.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include "av_error.h"
#include "codec_support.h"
#include "local_file.h"
#include "platform.h"
#include "processor_impl.h"

namespace {

// The repair puts these values in only where a stream's own value is missing or not positive. The
// audio time base, 1/48000, gives one tick per sample at kSampleRate.
constexpr AVRational kVideoTimeBase = {1, 90000};
constexpr AVRational kAudioTimeBase = {1, 48000};
constexpr AVRational kFrameRate = {25, 1};
constexpr int kSampleRate = 48000;
constexpr int kDefaultChannels = 2;
// 0xFF this early in set-up bytes marks them as doubtful.
constexpr int kSetupBytesScanned = 10;

std::u16string Number(int64_t value) {
  return tessor::Utf8ToWide(std::to_string(value));
}

std::u16string CodecIdText(int codecId) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%d", codecId);
  return tessor::Utf8ToWide(buffer);
}

// Lets ChosenStreamFault serve both chosen streams; the out-of-range and unsupported-codec texts
// get the index or codec ID appended as decimal.
struct StreamTexts {
  const char16_t* indexOutOfRange;
  const char16_t* nullStream;
  const char16_t* nullParameters;
  const char16_t* unsupportedCodec;
};

constexpr StreamTexts kVideoTexts = {
    u"视频流索引超出范围: ", u"视频流指针无效", u"视频流编解码器参数无效",
    u"视频编解码器不受支持，编解码器ID: "};
constexpr StreamTexts kAudioTexts = {
    u"音频流索引超出范围: ", u"音频流指针无效", u"音频流编解码器参数无效",
    u"音频编解码器不受支持，编解码器ID: "};

// The checks both chosen streams share; empty when they pass, with stream
// then pointing at the stream.
std::u16string ChosenStreamFault(const AVFormatContext& context, int index,
                                 const StreamTexts& texts,
                                 const AVStream*& stream) {
  // A negative index becomes a huge unsigned value, so it is reported as out of range too.
  if (static_cast<unsigned>(index) >= context.nb_streams) {
    return texts.indexOutOfRange + Number(index);
  }
  stream = context.streams[index];
  if (stream == nullptr) return texts.nullStream;
  const AVCodecParameters* par = stream->codecpar;
  if (par == nullptr) return texts.nullParameters;
  if (avcodec_find_decoder(par->codec_id) == nullptr) {
    return texts.unsupportedCodec + CodecIdText(par->codec_id);
  }
  return std::u16string();
}

std::u16string VideoStreamFault(const AVFormatContext& context, int index) {
  const AVStream* stream = nullptr;
  std::u16string fault =
      ChosenStreamFault(context, index, kVideoTexts, stream);
  if (!fault.empty()) return fault;
  const AVCodecParameters& par = *stream->codecpar;
  if (par.width <= 0 || par.height <= 0) {
    return u"视频流尺寸无效，宽: " + Number(par.width) + u", 高: " +
           Number(par.height);
  }
  if (stream->time_base.num <= 0 || stream->time_base.den <= 0) {
    return u"视频流时间基无效";
  }
  return std::u16string();
}

std::u16string AudioStreamFault(const AVFormatContext& context, int index) {
  const AVStream* stream = nullptr;
  std::u16string fault =
      ChosenStreamFault(context, index, kAudioTexts, stream);
  if (!fault.empty()) return fault;
  if (stream->codecpar->sample_rate <= 0) {
    return u"音频流采样率无效: " + Number(stream->codecpar->sample_rate);
  }
  return std::u16string();
}

// Returns the first fault in a fixed order: context, stream count, video, audio, then neither
// stream chosen. A negative index skips that stream's checks, while both negative is a fault.
std::u16string FirstFault(const AVFormatContext* context, int video,
                          int audio) {
  if (context == nullptr) return u"输入格式上下文无效";
  if (context->nb_streams == 0) return u"输入文件没有任何媒体流";
  if (video >= 0) {
    std::u16string fault = VideoStreamFault(*context, video);
    if (!fault.empty()) return fault;
  }
  if (audio >= 0) {
    std::u16string fault = AudioStreamFault(*context, audio);
    if (!fault.empty()) return fault;
  }
  if (video < 0 && audio < 0) return u"文件中没有找到有效的视频或音频流";
  return std::u16string();
}

// The stream at index when the repair can work on it, else null.
AVStream* RepairableStream(AVFormatContext& context, int index) {
  if (index < 0 || static_cast<unsigned>(index) >= context.nb_streams) {
    return nullptr;
  }
  AVStream* stream = context.streams[index];
  return stream != nullptr && stream->codecpar != nullptr ? stream : nullptr;
}

// True only when it replaced something. A zero or negative part replaces the whole rational, e.g.
// 0/1 or 25/0 become the replacement, while 1/1000 stays as it is.
bool RepairRational(AVRational& value, AVRational replacement) {
  if (value.num >= 1 && value.den >= 1) return false;
  value = replacement;
  return true;
}

// Scans the first min(10, extradata_size) bytes, so set-up bytes shorter than ten are scanned
// whole.
bool HasFFInHead(const AVCodecParameters& par) {
  const int scanned = std::min(kSetupBytesScanned, par.extradata_size);
  return std::find(par.extradata, par.extradata + scanned, 0xFF) !=
         par.extradata + scanned;
}

// H.264 set-up bytes that do not begin like an avcC record (a start code
// instead) and other set-up bytes with an early 0xFF are dropped rather
// than handed to the muxer.
bool DropDoubtfulSetupBytes(AVCodecParameters& par, bool h264Rule) {
  // No set-up bytes means nothing to drop; this check also keeps HasFFInHead from scanning a null
  // pointer or a negative count.
  if (par.extradata_size <= 0 || par.extradata == nullptr) return false;
  const bool doubtful =
      h264Rule ? !tessor::HasAvcConfigurationRecord(par) : HasFFInHead(par);
  if (!doubtful) return false;
  av_freep(&par.extradata);
  // The size is zeroed together with the freed pointer, so no later reader sees a size without
  // bytes.
  par.extradata_size = 0;
  return true;
}

bool RepairVideoStream(AVStream& stream) {
  AVCodecParameters& par = *stream.codecpar;
  bool changed = RepairRational(stream.time_base, kVideoTimeBase);
  changed |= RepairRational(stream.avg_frame_rate, kFrameRate);
  changed |= RepairRational(stream.r_frame_rate, kFrameRate);
  // A missing bit rate becomes width × height × 4, computed in 64 bits; e.g. 1920 × 1080 gives
  // 8294400. A stream without a valid size keeps its bit rate.
  if (par.bit_rate <= 0 && par.width > 0 && par.height > 0) {
    par.bit_rate = int64_t{par.width} * par.height * 4;
    changed = true;
  }
  // Only H.264 is judged by the avcC test; every other video codec, like audio, is judged by the
  // early 0xFF test.
  changed |= DropDoubtfulSetupBytes(par, par.codec_id == AV_CODEC_ID_H264);
  return changed;
}

bool RepairAudioStream(AVStream& stream) {
  AVCodecParameters& par = *stream.codecpar;
  bool changed = RepairRational(stream.time_base, kAudioTimeBase);
  if (par.sample_rate < 1) {
    par.sample_rate = kSampleRate;
    changed = true;
  }
  // The empty layout is uninitialised before the default is put in, so memory a custom layout held
  // is released; the default for two channels is stereo.
  if (par.ch_layout.nb_channels < 1) {
    av_channel_layout_uninit(&par.ch_layout);
    av_channel_layout_default(&par.ch_layout, kDefaultChannels);
    changed = true;
  }
  changed |= DropDoubtfulSetupBytes(par, false);
  return changed;
}

}  // namespace

// Opens the input, probes it and picks the streams. Each failure after the open closes the input
// again, which leaves inputCtx null. A file with no video stream fails; one with no audio does
// not.
int CVideoProcessor::OpenInputFile(const char* path) {
  if (path == nullptr) return InvalidParameter;
  Impl& d = *m_impl;
  // A failed run on a host-held processor may have left its input open.
  if (d.inputCtx != nullptr) avformat_close_input(&d.inputCtx);

  // Cleared first, so a failed open keeps no identity from an earlier run on this processor.
  d.inputIdentity.reset();
  int result = tessor::OpenLocalInput(&d.inputCtx, path, nullptr);
  if (result != 0) {
    SetLastError(u"打开输入文件失败: " + tessor::GetAVErrorDescription(result));
    return OpenInputFailed;
  }
  // Before the probe reads anything: a file that takes the path later is
  // not the one read.
  d.inputIdentity = tessor::QueryFileIdentity(tessor::Utf8ToWide(path));
  result = avformat_find_stream_info(d.inputCtx, nullptr);
  if (result < 0) {
    SetLastError(u"获取流信息失败: " + tessor::GetAVErrorDescription(result));
    avformat_close_input(&d.inputCtx);
    return StreamInfoFailed;
  }
  d.videoStreamIndex =
      av_find_best_stream(d.inputCtx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.videoStreamIndex < 0) {
    SetLastError(u"视频文件没有视频流");
    avformat_close_input(&d.inputCtx);
    return NoVideoStream;
  }
  // A file without audio is processed as it is; the negative index stays.
  d.audioStreamIndex =
      av_find_best_stream(d.inputCtx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  return Success;
}

bool CVideoProcessor::ValidateInputStreams(std::u16string& reason) {
  const Impl& d = *m_impl;
  std::u16string fault =
      FirstFault(d.inputCtx, d.videoStreamIndex, d.audioStreamIndex);
  if (fault.empty()) return true;
  reason = std::move(fault);
  return false;
}

// Repairs only the two chosen streams, in place in the input's parameters, and returns whether
// anything changed. The caller validates again afterwards, since faults such as a missing decoder
// or an invalid video size are not repaired.
bool CVideoProcessor::TryRepairInputStreams() {
  Impl& d = *m_impl;
  if (d.inputCtx == nullptr || d.inputCtx->nb_streams == 0) return false;
  bool changed = false;
  if (AVStream* video = RepairableStream(*d.inputCtx, d.videoStreamIndex)) {
    changed |= RepairVideoStream(*video);
  }
  if (AVStream* audio = RepairableStream(*d.inputCtx, d.audioStreamIndex)) {
    changed |= RepairAudioStream(*audio);
  }
  return changed;
}

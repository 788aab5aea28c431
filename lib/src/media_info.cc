// What the library tells about a file without changing it: its media record,
// and an estimate of its key frames from a sample of packets spread over the
// file, so that a large file is never read whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "av_error.h"
#include "ffmpeg_ptr.h"
#include "local_file.h"
#include "one_call_export.h"
#include "platform.h"
#include "processor_impl.h"
#include "truncated_count.h"

namespace {

constexpr int kSampleCount = 10;
constexpr int kPacketsPerSample = 10;
constexpr AVRational kDefaultFramesPerSecond{25, 1};
// The estimate's probe stays small: the estimate is meant to be quick.
constexpr int64_t kEstimateAnalyzeDuration = 5 * AV_TIME_BASE;

// Cut to fit, always terminated: the host's record has fixed fields.
template <size_t N>
void CopyToField(const std::u16string& text, TessorChar (&field)[N]) {
  const size_t length = text.size() < N ? text.size() : N - 1;
  std::copy_n(text.data(), length, field);
  field[length] = 0;
}

template <size_t N>
void WriteLocalTime(int64_t secondsSince1970, TessorChar (&field)[N]) {
  std::tm local{};
  if (!tessor::ToLocalTime(secondsSince1970, local)) return;
  char text[N];
  std::snprintf(text, sizeof(text), "%d-%d-%d %d:%d:%d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec);
  CopyToField(tessor::Utf8ToWide(text), field);
}

// A status that cannot be read, or a time that cannot be converted, leaves
// its fields zero: the rest of the record is still worth having.
void FillFileStatus(const std::u16string& path, tagVideoFileInfo& info) {
  tessor::FileStatus status;
  if (!tessor::QueryFileStatus(path, status)) return;
  info.fileSize = status.size;
  WriteLocalTime(status.modificationTime, info.modificationTime);
  WriteLocalTime(status.creationTime, info.creationTime);
}

void FillVideoStream(const AVStream& stream, tagVideoFileInfo& info) {
  const AVCodecParameters& codec = *stream.codecpar;
  info.width = codec.width;
  info.height = codec.height;
  info.bitRate = static_cast<int32_t>(codec.bit_rate);  // the low 32 bits
  const AVRational rate = stream.avg_frame_rate;
  // Divided in 64 bits: INT_MIN / -1 would trap in 32.
  if (rate.den != 0) {
    info.frameRate = static_cast<int32_t>(int64_t{rate.num} / rate.den);
  }
  if (const AVCodec* decoder = avcodec_find_decoder(codec.codec_id)) {
    CopyToField(tessor::Utf8ToWide(decoder->name), info.codecName);
  }
  info.reserved = 0;
}

void FillContainer(const AVFormatContext& context, tagVideoFileInfo& info) {
  if (context.duration != AV_NOPTS_VALUE) {
    info.durationSeconds =
        static_cast<int32_t>(context.duration / AV_TIME_BASE);
  }
  if (context.iformat != nullptr && context.iformat->name != nullptr) {
    CopyToField(tessor::Utf8ToWide(context.iformat->name), info.formatName);
  }
}

// The estimate's own open: a bounded probe, and local files only like every
// open of the library.
int OpenForEstimate(const std::string& path, AVFormatContext** context) {
  tessor::Dictionary options;
  options.Set("buffer_size", "262144");
  options.Set("analyzeduration", "10000000");
  options.Set("probesize", "5000000");
  return tessor::OpenLocalInput(context, path, options.Address());
}

struct PacketTally {
  int64_t keyPackets = 0;
  int64_t videoPackets = 0;
};

// The sample'th tenth of a span: the product first, truncated toward zero,
// without overflowing for a span that a damaged header may claim.
int64_t TenthOf(int64_t span, int sample) {
  return av_rescale_rnd(span, sample, kSampleCount, AV_ROUND_ZERO);
}

void SeekByTime(AVFormatContext& context, int sample) {
  if (context.duration != AV_NOPTS_VALUE) {
    av_seek_frame(&context, -1, TenthOf(context.duration, sample),
                  AVSEEK_FLAG_BACKWARD);
  }
}

// A failed read only ends the sample early. Gives the packets of the stream
// that the sample saw.
int ReadSample(AVFormatContext& context, int streamIndex, AVPacket& packet,
               PacketTally& tally) {
  int seen = 0;
  while (seen < kPacketsPerSample && av_read_frame(&context, &packet) >= 0) {
    if (packet.stream_index == streamIndex) {
      ++seen;
      ++tally.videoPackets;
      if (packet.flags & AV_PKT_FLAG_KEY) ++tally.keyPackets;
    }
    av_packet_unref(&packet);
  }
  return seen;
}

// By byte offset where the container allows it, else by time. A byte seek
// may succeed and still leave nothing to read (the Matroska reader stays at
// the end its stream probe reached), so such a sample is taken by time too.
// Without a duration a sample simply reads on from where the last stopped.
void TakeSample(AVFormatContext& context, int64_t fileSize, int sample,
                int streamIndex, AVPacket& packet, PacketTally& tally) {
  const bool byByte = av_seek_frame(&context, -1, TenthOf(fileSize, sample),
                                    AVSEEK_FLAG_BYTE) >= 0;
  if (!byByte) SeekByTime(context, sample);
  avformat_flush(&context);
  if (ReadSample(context, streamIndex, packet, tally) > 0 || !byByte) return;
  SeekByTime(context, sample);
  avformat_flush(&context);
  ReadSample(context, streamIndex, packet, tally);
}

// Leaves the context where it found it.
PacketTally SamplePackets(AVFormatContext& context, int streamIndex,
                          AVPacket& packet) {
  const int64_t fileSize = avio_size(context.pb);
  const int64_t saved = avio_seek(context.pb, 0, SEEK_CUR);
  PacketTally tally;
  for (int sample = 0; sample < kSampleCount; ++sample) {
    TakeSample(context, fileSize, sample, streamIndex, packet, tally);
  }
  avio_seek(context.pb, saved, SEEK_SET);
  avformat_flush(&context);
  return tally;
}

AVRational FramesPerSecond(const AVStream& stream) {
  if (stream.avg_frame_rate.den != 0) return stream.avg_frame_rate;
  if (stream.r_frame_rate.den != 0) return stream.r_frame_rate;
  return kDefaultFramesPerSecond;
}

// Seconds × frame rate × key share, truncated, in exact arithmetic. A
// negative duration or frame rate in a damaged header is no count of
// frames: 0.
int ScaleToWholeFile(const AVFormatContext& context, const AVStream& stream,
                     const PacketTally& tally) {
  if (tally.videoPackets == 0) return 0;
  if (context.duration == AV_NOPTS_VALUE) {
    return static_cast<int>(tally.keyPackets * kSampleCount);
  }
  const AVRational rate = FramesPerSecond(stream);
  return tessor::TruncatedCount(
      context.duration, int64_t{rate.num} * tally.keyPackets,
      int64_t{rate.den} * AV_TIME_BASE * tally.videoPackets);
}

}  // namespace

int CVideoProcessor::GetFileInfo(const TessorChar* path,
                                 tagVideoFileInfo* info) {
  if (path == nullptr || info == nullptr) {
    SetLastError(u"参数不能为空");
    return InvalidParameter;
  }
  std::memset(info, 0, sizeof(*info));
  const std::u16string widePath(tessor::FromHost(path));
  const int opened = OpenInputFile(tessor::WideToUtf8(widePath).c_str());
  if (opened != Success) return opened;

  int result = Success;
  try {
    FillFileStatus(widePath, *info);
    const AVFormatContext& context = *m_impl->inputCtx;
    FillVideoStream(*context.streams[m_impl->videoStreamIndex], *info);
    FillContainer(context, *info);
  } catch (...) {
    result = InvalidParameter;
  }
  CloseFiles();
  if (result != Success) SetLastError(u"获取文件信息时发生异常");
  return result;
}

int CVideoProcessor::GetVideoKeyFrameCount(const TessorChar* path, int* count) {
  if (path == nullptr || count == nullptr) {
    SetLastError(u"参数不能为空");
    return InvalidParameter;
  }
  *count = 0;
  AVFormatContext* opened = nullptr;
  const int openResult =
      OpenForEstimate(tessor::WideToUtf8(tessor::FromHost(path)), &opened);
  if (openResult != 0) {
    SetLastError(u"打开输入文件失败: " +
                 tessor::GetAVErrorDescription(openResult));
    return OpenInputFailed;
  }
  tessor::InputContextPtr context(opened);
  context->max_analyze_duration = kEstimateAnalyzeDuration;
  const int probeResult = avformat_find_stream_info(context.get(), nullptr);
  if (probeResult < 0) {
    SetLastError(u"获取流信息失败: " +
                 tessor::GetAVErrorDescription(probeResult));
    return StreamInfoFailed;
  }

  try {
    const int index = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1,
                                          -1, nullptr, 0);
    if (index < 0) {
      SetLastError(u"找不到视频流");
      return NoVideoStream;
    }
    *count = CountKeyFramesOptimized(context.get(), index);
    return Success;
  } catch (...) {
    SetLastError(u"获取关键帧数量时发生异常");
    return InvalidParameter;
  }
}

int CVideoProcessor::CountKeyFramesOptimized(AVFormatContext* context,
                                             int streamIndex) {
  // The index is checked against the context too: a wrong one would read
  // past the stream list.
  if (context == nullptr || streamIndex < 0 ||
      static_cast<unsigned>(streamIndex) >= context->nb_streams) {
    return 0;
  }
  const tessor::PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return 0;
  const PacketTally tally = SamplePackets(*context, streamIndex, *packet);
  return ScaleToWholeFile(*context, *context->streams[streamIndex], tally);
}

extern "C" {

int GetVideoFileInfo(const TessorChar* path, tagVideoFileInfo* info) {
  if (path == nullptr || info == nullptr) return tessor::RejectNullArgument();
  return tessor::RunOnOneCallProcessor([&](CVideoProcessor& processor) {
    return processor.GetFileInfo(path, info);
  });
}

// A second name for the same function, not a second body.
int GetVideoInfo(const TessorChar* path, tagVideoFileInfo* info)
    __attribute__((alias("GetVideoFileInfo"), copy(GetVideoFileInfo)));

int GetVideoKeyFrameCount(const TessorChar* path, int* count) {
  if (path == nullptr || count == nullptr) return tessor::RejectNullArgument();
  return tessor::RunOnOneCallProcessor([&](CVideoProcessor& processor) {
    return processor.GetVideoKeyFrameCount(path, count);
  });
}

int VideoProcessor_GetFileInfo(CVideoProcessor* processor,
                               const TessorChar* path, tagVideoFileInfo* info) {
  if (processor == nullptr || path == nullptr || info == nullptr) {
    return InvalidParameter;
  }
  return processor->GetFileInfo(path, info);
}
}

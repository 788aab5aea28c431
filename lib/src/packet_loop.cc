// The packet loop: every input packet once, its payload transformed in place
// when it belongs to the chosen video or audio stream, then rescaled into its
// output stream, its DTS made acceptable to the muxer, and written
// interleaved.
//
// The input is read from where its open left it, without a seek to its
// start: the stream probe keeps the packets it read for the reader, while a
// seek to timestamp 0 skips what lies before it (the priming packets of an
// audio track, or every packet of an FLV without a keyframe index).
#include <exception>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "adts_headers.h"
#include "av_error.h"
#include "dts_repair.h"
#include "extension_tables.h"
#include "processor_impl.h"
#include "progress_percent.h"
#include "read_completeness.h"
#include "real_media_frames.h"
#include "timestamp_discontinuities.h"

namespace {

// Owns the loop's packet; `referenced` is set while a read's payload is held.
class PacketGuard {
 public:
  explicit PacketGuard(AVPacket* packet) : packet_(packet) {}
  ~PacketGuard() {
    if (packet_ == nullptr) return;
    if (referenced_) av_packet_unref(packet_);
    av_packet_free(&packet_);
  }
  PacketGuard(const PacketGuard&) = delete;
  PacketGuard& operator=(const PacketGuard&) = delete;

  AVPacket* Get() const { return packet_; }
  void Hold() { referenced_ = true; }
  void Release() {
    av_packet_unref(packet_);
    referenced_ = false;
  }

 private:
  AVPacket* packet_;
  bool referenced_ = false;
};

struct DirectionTexts {
  const char16_t* start;
  const char16_t* progress;
  int failureCode;
};

DirectionTexts TextsFor(bool encrypt) {
  if (encrypt) return {u"开始加密视频文件...", u"正在加密...", EncryptFailed};
  return {u"开始解密视频文件...", u"正在解密...", DecryptFailed};
}

bool HasPayload(const AVPacket* packet) {
  return packet != nullptr && packet->data != nullptr && packet->size > 0;
}

// The payload is changed in place; a buffer another reference shares (or
// one FFmpeg marked read-only) is copied first so that nothing else sees it.
bool MakePayloadWritable(AVPacket* packet) {
  return av_packet_make_writable(packet) == 0;
}

// The reader may add a stream after the probe (a headerless container whose
// audio starts late); the map has no entry for it.
void CountUnwritten(std::vector<int64_t>& counts, const AVFormatContext& input,
                    int index) {
  if (index < 0) return;
  if (counts.size() < input.nb_streams) counts.resize(input.nb_streams, 0);
  if (static_cast<size_t>(index) < counts.size()) ++counts[index];
}

}  // namespace

int CVideoProcessor::ProcessPacketsWithErrorHandling(bool encrypt) {
  Impl& d = *m_impl;
  const DirectionTexts texts = TextsFor(encrypt);
  try {
    PacketGuard guard(av_packet_alloc());
    if (guard.Get() == nullptr) throw std::bad_alloc();
    AVPacket* packet = guard.Get();
    UpdateProgress(0, 100, texts.start);
    int32_t lastPercent = -1;
    d.inputReadCompletely = false;
    tessor::AdtsHeaders adts(*d.inputCtx, *d.outputCtx, d.streamMap);
    tessor::TimestampDiscontinuities discontinuities(*d.inputCtx);
    tessor::DtsRepair dtsRepair(*d.outputCtx);
    const tessor::RealMediaFrames realMedia(*d.outputCtx);
    d.written = tessor::EmptyTally(d.outputCtx);
    d.unwrittenPackets.assign(d.inputCtx->nb_streams, 0);
    tessor::ReadCompleteness completeness(*d.inputCtx);

    int read = 0;
    while ((read = av_read_frame(d.inputCtx, packet)) >= 0) {
      guard.Hold();
      completeness.Note(*d.inputCtx, *packet);
      const int index = packet->stream_index;
      if (index < 0 || static_cast<size_t>(index) >= d.streamMap.size() ||
          d.streamMap[index] < 0) {
        CountUnwritten(d.unwrittenPackets, *d.inputCtx, index);
        guard.Release();
        continue;
      }
      if (!adts.Strip(*packet) || !ProcessPacket(packet, encrypt)) {
        SetLastError(u"处理数据包失败");
        return texts.failureCode;
      }
      discontinuities.Apply(*packet);
      FixStreamTimestamps(packet);
      dtsRepair.Apply(*packet);
      // What the output's reader gives back of this packet: the RealMedia
      // reader makes again the slice table its writer is not given.
      d.written.streams[d.streamMap[index]].Add(packet->data, packet->size);
      if (!realMedia.Adapt(*packet)) {
        SetLastError(u"RealMedia封装器无法写入多分片的RealVideo帧");
        return texts.failureCode;
      }
      // The writer takes the payload over and leaves the packet empty.
      const int64_t size = packet->size > 0 ? packet->size : 0;
      int written = av_interleaved_write_frame(d.outputCtx, packet);
      // The writer leaves a failed write to the file in the I/O context and
      // reports it only at the trailer; a full disk stops the loop at once.
      if (written >= 0 && d.outputCtx->pb != nullptr) {
        written = d.outputCtx->pb->error;
      }
      if (written < 0) {
        SetLastError(u"写入输出文件失败 (" +
                     tessor::GetAVErrorDescription(written) + u")");
        return texts.failureCode;
      }
      d.bytesProcessed += size;
      guard.Release();

      if (d.inputFileSize <= 0) continue;
      const int32_t percent =
          tessor::WholePercent(d.bytesProcessed, d.inputFileSize);
      if (percent != lastPercent) {
        lastPercent = percent;
        UpdateProgress(static_cast<uint32_t>(percent), 100, texts.progress);
      }
    }
    d.inputReadCompletely =
        read == AVERROR_EOF && completeness.Whole(*d.inputCtx);
    return Success;
  } catch (const std::exception&) {
    SetLastError(u"包处理过程中发生异常");
  } catch (...) {
    SetLastError(u"包处理过程中发生未知异常");
  }
  return texts.failureCode;
}

bool CVideoProcessor::ProcessPacket(AVPacket* packet, bool encrypt) {
  if (packet == nullptr) return false;
  if (packet->stream_index == m_impl->videoStreamIndex) {
    return ProcessVideoPacket(packet, encrypt);
  }
  if (packet->stream_index == m_impl->audioStreamIndex) {
    return ProcessAudioPacket(packet, encrypt);
  }
  return true;
}

bool CVideoProcessor::ProcessVideoPacket(AVPacket* packet, bool encrypt) {
  if (!HasPayload(packet)) return false;
  tessor::CVideoAESCommon& cipher = *m_impl->cipher;
  uint32_t offset = 0;
  switch (m_impl->videoEncryptType) {
    case EncryptWholePacket:
      break;
    // The key-frame test passes every packet, so the key-frame type
    // enciphers what EncryptAfterHeader does; scanning each payload for an
    // answer that cannot change the bytes would cost a good part of the run.
    case EncryptAfterHeader:
    case EncryptKeyFramesOnly:
      offset = cipher.m_videoClearBytes;
      break;
    default:
      return false;
  }
  if (!cipher.m_ready || !MakePayloadWritable(packet)) return false;
  const uint32_t size = static_cast<uint32_t>(packet->size);
  return encrypt ? cipher.EncryptPacketData(packet->data, size, offset)
                 : cipher.DecryptPacketData(packet->data, size, offset);
}

// Scrambling is its own inverse, so both directions make the same call.
bool CVideoProcessor::ProcessAudioPacket(AVPacket* packet, bool /*encrypt*/) {
  if (!HasPayload(packet) || !MakePayloadWritable(packet)) return false;
  m_impl->cipher->ScrambleAudioData(packet->data,
                                    static_cast<uint32_t>(packet->size),
                                    m_impl->audioEncryptType);
  return true;
}

void CVideoProcessor::FixStreamTimestamps(AVPacket* packet) {
  const Impl& d = *m_impl;
  if (packet == nullptr || d.inputCtx == nullptr || d.outputCtx == nullptr) {
    return;
  }
  const int index = packet->stream_index;
  if (index < 0 || static_cast<unsigned>(index) >= d.inputCtx->nb_streams ||
      static_cast<size_t>(index) >= d.streamMap.size()) {
    return;
  }
  const int entry = d.streamMap[index];
  if (entry < 0 || static_cast<unsigned>(entry) >= d.outputCtx->nb_streams) {
    return;
  }
  const AVRational from = d.inputCtx->streams[index]->time_base;
  const AVRational to = d.outputCtx->streams[entry]->time_base;
  const auto rounding =
      static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
  if (packet->pts != AV_NOPTS_VALUE) {
    packet->pts = av_rescale_q_rnd(packet->pts, from, to, rounding);
  }
  if (packet->dts != AV_NOPTS_VALUE) {
    packet->dts = av_rescale_q_rnd(packet->dts, from, to, rounding);
  }
  if (packet->duration > 0) {
    packet->duration = av_rescale_q(packet->duration, from, to);
  }
  packet->stream_index = entry;
  packet->pos = -1;
}

VideoEncryptType CVideoProcessor::GetOptimalEncryptType(int codecId) {
  switch (codecId) {
    case AV_CODEC_ID_H263:
      return EncryptWholePacket;
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
      return EncryptKeyFramesOnly;
    default:
      return EncryptAfterHeader;
  }
}

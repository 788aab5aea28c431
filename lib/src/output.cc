// The output of a run: a container of the muxer the output name asks for,
// holding a copy of every input stream that container can carry, with the
// input's metadata, chapters and programs.
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "adts_headers.h"
#include "av_error.h"
#include "codec_support.h"
#include "first_packet.h"
#include "local_file.h"
#include "payload_rewrites.h"
#include "platform.h"
#include "processor_impl.h"

namespace {

constexpr AVRational kH263FallbackTimeBase = {1, 25};
// Room after copied parameter sets that bitstream readers may overrun into.
constexpr int kExtradataPadding = 64;
constexpr int64_t kHdBitRate = 5000000;
constexpr int64_t kSdBitRate = 2000000;
constexpr int kHdWidth = 1280;
constexpr int kHdHeight = 720;

// A failing step's code with the text the processor keeps.
struct StepFailure {
  int code = Success;
  std::u16string text;
};

StepFailure Fail(int code, std::u16string text) {
  return StepFailure{code, std::move(text)};
}

bool OwnsFile(const AVFormatContext& context) {
  return context.oformat != nullptr &&
         !(context.oformat->flags & AVFMT_NOFILE);
}

void FreeOutput(AVFormatContext*& context) {
  if (context == nullptr) return;
  if (OwnsFile(*context)) avio_closep(&context->pb);
  avformat_free_context(context);
  context = nullptr;
}

void CopyMetadata(AVDictionary** to, const AVDictionary* from) {
  if (from != nullptr) av_dict_copy(to, from, 0);
}

StepFailure AppendChapter(AVFormatContext& out, const AVChapter& source) {
  auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
  if (chapter == nullptr) return Fail(OutOfMemory, u"无法分配章节内存");
  chapter->id = source.id;
  chapter->time_base = source.time_base;
  chapter->start = source.start;
  chapter->end = source.end;
  CopyMetadata(&chapter->metadata, source.metadata);

  auto** grown = static_cast<AVChapter**>(av_realloc_array(
      out.chapters, out.nb_chapters + 1, sizeof(*out.chapters)));
  if (grown == nullptr) {
    av_dict_free(&chapter->metadata);
    av_free(chapter);
    return Fail(OutOfMemory, u"无法重新分配章节数组内存");
  }
  out.chapters = grown;
  out.chapters[out.nb_chapters++] = chapter;
  return {};
}

StepFailure CopyChapters(const AVFormatContext& in, AVFormatContext& out) {
  for (unsigned i = 0; i < in.nb_chapters; ++i) {
    StepFailure failure = AppendChapter(out, *in.chapters[i]);
    if (failure.code != Success) return failure;
  }
  return {};
}

// The input's tag where the output's muxer takes it for that codec, else 0 for
// the muxer to choose, as FFmpeg's stream copy keeps it: an AVI muxer that
// gets no tag for raw video rearranges its lines, a Matroska muxer cannot
// name its pixel format. A tag the muxer's tables give another codec would
// fail its header, so it is never kept.
uint32_t KeptCodecTag(const AVOutputFormat& muxer,
                      const AVCodecParameters& par) {
  const AVCodecTag* const* tables = muxer.codec_tag;
  if (tables == nullptr) return par.codec_tag;
  const AVCodecID tagged = av_codec_get_id(tables, par.codec_tag);
  if (tagged == par.codec_id) return par.codec_tag;
  unsigned int own = 0;
  const bool hasOwn = av_codec_get_tag2(tables, par.codec_id, &own) != 0;
  return !hasOwn && tagged == AV_CODEC_ID_NONE ? par.codec_tag : 0;
}

// Parameter sets in start-code form would be read as a configuration record.
void DropStartCodeExtradata(AVCodecParameters& par) {
  if (par.codec_type != AVMEDIA_TYPE_VIDEO || par.extradata_size <= 0 ||
      par.codec_id != AV_CODEC_ID_H264 ||
      tessor::HasAvcConfigurationRecord(par)) {
    return;
  }
  av_freep(&par.extradata);
  par.extradata_size = 0;
}

// With a block_align the AVI writer stores audio as fixed-size samples and
// its reader counts time in them: MP3 and AC-3 packets would shrink to a
// fraction of their length. ffmpeg's stream copy drops it for these frame
// sizes of MP3 and for every AC-3, and so does this copy, in every output.
void DropFrameBlockAlign(AVCodecParameters& par) {
  const int align = par.block_align;
  const bool mp3 = par.codec_id == AV_CODEC_ID_MP3 &&
                   (align == 1 || align == 576 || align == 1152);
  if (par.codec_type == AVMEDIA_TYPE_AUDIO &&
      (mp3 || par.codec_id == AV_CODEC_ID_AC3)) {
    par.block_align = 0;
  }
}

// The RealMedia writer takes one tick of the video time base for a frame.
AVRational OutputTimeBase(const AVStream& source, const AVFormatContext& out) {
  const AVRational base = source.time_base;
  if (source.codecpar->codec_id == AV_CODEC_ID_H263 &&
      (base.num <= 0 || base.den <= 0)) {
    return kH263FallbackTimeBase;
  }
  const AVRational rate = source.avg_frame_rate;
  if (tessor::IsRealMediaOutput(out) &&
      source.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 &&
      rate.den > 0) {
    return av_inv_q(rate);
  }
  return base;
}

int64_t OutputDuration(const AVFormatContext& in, const AVStream& source,
                       AVRational outputTimeBase) {
  if (source.duration >= 0 || in.duration == AV_NOPTS_VALUE) {
    return source.duration;
  }
  return av_rescale_q(in.duration, AV_TIME_BASE_Q, outputTimeBase);
}

// Only the first entry of a type counts, also when it is empty.
void CopySideData(const AVStream& source, AVStream& stream) {
  for (int type = 0; type < AV_PKT_DATA_NB; ++type) {
    const AVPacketSideData* first = nullptr;
    for (int i = 0; i < source.nb_side_data && first == nullptr; ++i) {
      if (source.side_data[i].type == type) first = &source.side_data[i];
    }
    if (first == nullptr || first->data == nullptr || first->size == 0) {
      continue;
    }
    uint8_t* buffer = av_stream_new_side_data(
        &stream, static_cast<AVPacketSideDataType>(type), first->size);
    if (buffer != nullptr) std::memcpy(buffer, first->data, first->size);
  }
}

void CopyAttachedPicture(const AVStream& source, AVStream& stream) {
  if (!(source.disposition & AV_DISPOSITION_ATTACHED_PIC)) return;
  if (av_packet_ref(&stream.attached_pic, &source.attached_pic) == 0) {
    stream.attached_pic.stream_index = stream.index;
  }
}

StepFailure CopyStream(const AVFormatContext& in, const AVStream& source,
                       AVFormatContext& out, int& mapEntry) {
  AVStream* stream = avformat_new_stream(&out, nullptr);
  if (stream == nullptr) return Fail(CreateOutputFailed, u"创建输出流失败");
  const int result =
      avcodec_parameters_copy(stream->codecpar, source.codecpar);
  if (result < 0) {
    return Fail(CreateOutputFailed, u"复制编解码器参数失败 (" +
                                        tessor::GetAVErrorDescription(result) +
                                        u")");
  }
  mapEntry = stream->index;
  stream->codecpar->codec_tag = KeptCodecTag(*out.oformat, *source.codecpar);
  DropStartCodeExtradata(*stream->codecpar);
  DropFrameBlockAlign(*stream->codecpar);
  stream->time_base = OutputTimeBase(source, out);
  stream->r_frame_rate = source.r_frame_rate;
  stream->avg_frame_rate = source.avg_frame_rate;
  stream->disposition = source.disposition;
  stream->duration = OutputDuration(in, source, stream->time_base);
  CopyMetadata(&stream->metadata, source.metadata);
  CopySideData(source, *stream);
  CopyAttachedPicture(source, *stream);
  return {};
}

bool IsCopied(const std::vector<int>& map, unsigned inputIndex) {
  return inputIndex < map.size() && map[inputIndex] != -1;
}

StepFailure CopyPrograms(const AVFormatContext& in, AVFormatContext& out,
                         const std::vector<int>& map) {
  for (unsigned p = 0; p < in.nb_programs; ++p) {
    const AVProgram& source = *in.programs[p];
    bool anyCopied = false;
    for (unsigned i = 0; i < source.nb_stream_indexes; ++i) {
      anyCopied = anyCopied || IsCopied(map, source.stream_index[i]);
    }
    if (!anyCopied) continue;

    AVProgram* program = av_new_program(&out, source.id);
    if (program == nullptr) return Fail(OutOfMemory, u"无法创建新的节目");
    program->flags = source.flags;
    program->discard = source.discard;
    program->program_num = source.program_num;
    program->pmt_pid = source.pmt_pid;
    program->pcr_pid = source.pcr_pid;
    program->pmt_version = source.pmt_version;
    CopyMetadata(&program->metadata, source.metadata);
    for (unsigned i = 0; i < source.nb_stream_indexes; ++i) {
      const unsigned index = source.stream_index[i];
      if (IsCopied(map, index)) {
        av_program_add_stream_index(&out, program->id, map[index]);
      }
    }
  }
  return {};
}

// Pairings that write but that players often reject; empty when none.
std::u16string CodecWarning(AVCodecID codec, const std::string& muxer) {
  const bool mp4OrMov = muxer == "mp4" || muxer == "mov";
  if ((codec == AV_CODEC_ID_H263 || codec == AV_CODEC_ID_FLV1) && mp4OrMov) {
    return u"警告：当前编解码器与MP4/MOV格式可能不兼容，建议使用MKV格式";
  }
  if (codec == AV_CODEC_ID_VP9 && muxer == "mp4") {
    return u"警告：VP9编解码器可能不被某些MP4播放器支持";
  }
  if ((codec == AV_CODEC_ID_VP8 || codec == AV_CODEC_ID_AV1) &&
      muxer == "avi") {
    return u"警告：现代编解码器可能与AVI容器不兼容";
  }
  return std::u16string();
}

// A fresh buffer with zeroed room behind the data; the old one stays when no
// buffer can be had.
void PadExtradata(AVCodecParameters& par) {
  if (par.extradata_size <= 0) return;
  auto* padded =
      static_cast<uint8_t*>(av_mallocz(par.extradata_size + kExtradataPadding));
  if (padded == nullptr) return;
  std::memcpy(padded, par.extradata, par.extradata_size);
  av_free(par.extradata);
  par.extradata = padded;
}

// Streams, chapters, programs and metadata of the output: everything of the
// input that the output's muxer can carry.
StepFailure BuildOutput(const AVFormatContext& in, AVFormatContext& out,
                        int videoStreamIndex, std::vector<int>& map) {
  map.assign(in.nb_streams, -1);
  CopyMetadata(&out.metadata, in.metadata);
  StepFailure failure = CopyChapters(in, out);
  if (failure.code != Success) return failure;
  for (unsigned i = 0; i < in.nb_streams; ++i) {
    if (!tessor::IsCodecSupportedByOutput(&out, in.streams[i])) continue;
    failure = CopyStream(in, *in.streams[i], out, map[i]);
    if (failure.code != Success) return failure;
  }
  if (videoStreamIndex >= 0 && !IsCopied(map, videoStreamIndex)) {
    return Fail(CreateOutputFailed, u"输出格式不支持当前视频流");
  }
  if (out.nb_streams == 0) {
    return Fail(NoVideoStream, u"输出文件没有可写入的音视频流");
  }
  return CopyPrograms(in, out, map);
}

// Why the muxer would rewrite the transformed payloads of the chosen video
// or audio stream; empty when it stores them as given.
std::u16string RewriteRefusal(const AVFormatContext& in,
                              const AVFormatContext& out,
                              const std::vector<int>& map, int video, int audio,
                              int audioScrambleType) {
  if (video >= 0) {
    const std::u16string refusal =
        tessor::VideoRewriteRefusal(out, *out.streams[map[video]], video);
    if (!refusal.empty()) return refusal;
  }
  if (audio < 0 || !IsCopied(map, audio)) return std::u16string();
  const AVStream& stream = *out.streams[map[audio]];
  std::string firstPacket;
  if (tessor::NeedsFirstAudioPacket(out, stream)) {
    tessor::ReadFirstPacket(in, audio, firstPacket);
  }
  return tessor::AudioRewriteRefusal(out, stream, audio, audioScrambleType,
                                     firstPacket);
}

}  // namespace

int CVideoProcessor::CreateOutputFile(const char* outputPath,
                                      const char* formatName) {
  if (outputPath == nullptr) return InvalidParameter;
  Impl& d = *m_impl;
  d.streamMap.clear();
  FreeOutput(d.outputCtx);

  const int created = avformat_alloc_output_context2(&d.outputCtx, nullptr,
                                                     formatName, outputPath);
  if (created < 0) {
    if (created == AVERROR(ENOMEM)) {
      SetLastError(
          u"创建输出上下文失败: 内存不足，请尝试关闭其他应用或重启系统");
      return OutOfMemory;
    }
    SetLastError(u"创建输出上下文失败 (" +
                 tessor::GetAVErrorDescription(created) + u")");
    return CreateOutputFailed;
  }
  // A muxer's own bitstream filters would rewrite enciphered payloads (for
  // VP9 they merge packets), and the per-packet keystream would no longer
  // line up: packets are written exactly as the loop made them.
  d.outputCtx->flags &= ~AVFMT_FLAG_AUTO_BSF;
  if (d.inputCtx == nullptr) {
    SetLastError(u"输出文件没有可写入的音视频流");
    return NoVideoStream;
  }
  const StepFailure failure = BuildOutput(*d.inputCtx, *d.outputCtx,
                                          d.videoStreamIndex, d.streamMap);
  if (failure.code != Success) {
    SetLastError(failure.text);
    return failure.code;
  }
  tessor::TakeAdtsConfigurations(*d.inputCtx, *d.outputCtx, d.streamMap);
  const std::u16string refusal =
      RewriteRefusal(*d.inputCtx, *d.outputCtx, d.streamMap, d.videoStreamIndex,
                     d.audioStreamIndex, d.audioEncryptType);
  if (!refusal.empty()) {
    SetLastError(refusal);
    return CreateOutputFailed;
  }
  if (d.videoStreamIndex >= 0) {
    const std::u16string warning = CodecWarning(
        d.inputCtx->streams[d.videoStreamIndex]->codecpar->codec_id,
        d.outputCtx->oformat->name);
    if (!warning.empty()) SetLastError(warning);
  }
  if (OwnsFile(*d.outputCtx)) {
    const int opened = tessor::OpenLocalOutput(&d.outputCtx->pb, outputPath);
    if (opened < 0) {
      SetLastError(u"打开输出文件失败: " + tessor::Utf8ToWide(outputPath) +
                   u" (" + tessor::GetAVErrorDescription(opened) + u")");
      return CreateOutputFailed;
    }
  }
  if (!VerifyOutputMetadata()) {
    SetLastError(u"输出文件元数据验证失败，可能导致播放问题");
  }
  return Success;
}

void CVideoProcessor::PrepareOutputMemory() {
  AVFormatContext* out = m_impl->outputCtx;
  if (out == nullptr || out->oformat == nullptr ||
      out->oformat->name == nullptr) {
    return;
  }
  for (unsigned i = 0; i < out->nb_streams; ++i) {
    AVCodecParameters* par = out->streams[i]->codecpar;
    if (par == nullptr) continue;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (par->codec_id == AV_CODEC_ID_H264 ||
          par->codec_id == AV_CODEC_ID_HEVC) {
        PadExtradata(*par);
      }
      if (par->bit_rate <= 0 && par->width > 0 && par->height > 0) {
        const bool hd = par->width >= kHdWidth || par->height >= kHdHeight;
        par->bit_rate = hd ? kHdBitRate : kSdBitRate;
      }
    }
  }
}

bool CVideoProcessor::VerifyOutputMetadata() {
  const Impl& d = *m_impl;
  if (d.inputCtx == nullptr || d.outputCtx == nullptr ||
      d.outputCtx->nb_streams == 0 || d.inputCtx->nb_streams == 0) {
    return false;
  }
  bool anyMapped = false;
  for (unsigned i = 0; i < d.inputCtx->nb_streams; ++i) {
    if (!IsCopied(d.streamMap, i)) continue;
    if (!ValidateStreamMetadata(static_cast<int>(i))) return false;
    anyMapped = true;
  }
  if (!anyMapped) return false;
  if (d.inputCtx->metadata != nullptr && d.outputCtx->metadata == nullptr) {
    SetLastError(u"警告：容器元数据可能丢失");
  }
  return true;
}

bool CVideoProcessor::ValidateStreamMetadata(int inputStreamIndex) {
  const Impl& d = *m_impl;
  if (d.inputCtx == nullptr || d.outputCtx == nullptr ||
      inputStreamIndex < 0 ||
      static_cast<unsigned>(inputStreamIndex) >= d.inputCtx->nb_streams ||
      static_cast<size_t>(inputStreamIndex) >= d.streamMap.size()) {
    return false;
  }
  const int entry = d.streamMap[inputStreamIndex];
  if (entry < 0) return true;
  if (static_cast<unsigned>(entry) >= d.outputCtx->nb_streams) return false;
  const AVStream& in = *d.inputCtx->streams[inputStreamIndex];
  const AVStream& out = *d.outputCtx->streams[entry];
  return in.codecpar->codec_type == out.codecpar->codec_type &&
         in.codecpar->codec_id == out.codecpar->codec_id &&
         out.time_base.den != 0;
}

const char* CVideoProcessor::GetCompatibleOutputFormat(int codecId) {
  switch (codecId) {
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC:
      return "mp4";
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_PCM_S16LE:
      return "avi";
    default:
      return "matroska";
  }
}

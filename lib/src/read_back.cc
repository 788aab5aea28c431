#include "read_back.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <xxhash.h>

#include "av_error.h"
#include "codec_support.h"
#include "ffmpeg_ptr.h"
#include "local_file.h"
#include "metadata_value.h"
#include "platform.h"
#include "stream_name.h"

namespace tessor {
namespace {

constexpr char16_t kStoppedSuffix[] = u"，已删除输出文件，保留源文件";

// The reader that matches the muxer, so that nothing is probed; the MP4
// family's other muxers and any unknown one are found by probing.
const AVInputFormat* ReaderFor(const std::string& muxer) {
  if (IsProgramStreamMuxer(muxer.c_str())) return av_find_input_format("mpeg");
  return muxer.empty() ? nullptr : av_find_input_format(muxer.c_str());
}

// A program stream cuts packets into packs and its reader hands out what
// each pack carried; it also tells a stream's kind by probing its
// (enciphered) bytes. Only the bytes of its streams, of whatever kind, can
// be compared.
bool KeepsPacketBoundaries(const AVFormatContext& context) {
  return std::strcmp(context.iformat->name, "mpeg") != 0;
}

// Video and audio carry what the run transforms and what the user watches.
// Subtitles are copied as they are, and muxers add to them (the MP4 muxer
// fills the gaps between cues with empty samples); data streams are never
// copied, so one in the output is the muxer's own (a MOV timecode track).
// Attachments are compared too: the source may be deleted on their
// strength. Streams without packets are left out: a headerless container has
// no trace of them.
bool IsCompared(const StreamTally& tally, bool keepsBoundaries) {
  if (tally.packets == 0) return false;
  return !keepsBoundaries || tally.type == AVMEDIA_TYPE_VIDEO ||
         tally.type == AVMEDIA_TYPE_AUDIO ||
         tally.type == AVMEDIA_TYPE_ATTACHMENT;
}

bool SameStream(const StreamTally& written, const StreamTally& read,
                bool keepsBoundaries) {
  if (written.bytes != read.bytes ||
      written.payload.Value() != read.payload.Value()) {
    return false;
  }
  return !keepsBoundaries ||
         (written.type == read.type && written.packets == read.packets &&
          written.sizes == read.sizes && written.label == read.label);
}

std::u16string Number(int64_t value) {
  return Utf8ToWide(std::to_string(value));
}

std::u16string StreamName(const StreamTally& tally, size_t index) {
  return tessor::StreamName(tally.type, tally.codec, index);
}

// What differs between a written stream and the read stream taken for it.
std::u16string Difference(const StreamTally& written, const StreamTally& read,
                          bool keepsBoundaries) {
  if (keepsBoundaries && written.packets != read.packets) {
    return u"写入 " + Number(written.packets) + u" 个数据包，读回 " +
           Number(read.packets) + u" 个";
  }
  if (written.bytes != read.bytes) {
    return u"写入 " + Number(written.bytes) + u" 字节，读回 " +
           Number(read.bytes) + u" 字节";
  }
  if (written.payload.Value() != read.payload.Value()) {
    return u"读回的数据与写入的不同（大小相同）";
  }
  if (written.label != read.label) return u"读回的附件名称或类型与写入的不同";
  return u"读回的数据包边界与写入的不同";
}

// The read stream a differing written stream is compared with: the one of
// its number when that is still free (readers mostly keep the muxer's
// order), else the first free one of its kind; -1 when none is left.
int Counterpart(const StreamTally& written, size_t index,
                const std::vector<StreamTally>& read,
                const std::vector<bool>& taken, bool keepsBoundaries) {
  const auto fits = [&](size_t r) {
    return !taken[r] && IsCompared(read[r], keepsBoundaries) &&
           (!keepsBoundaries || read[r].type == written.type);
  };
  if (index < read.size() && fits(index)) return static_cast<int>(index);
  for (size_t r = 0; r < read.size(); ++r) {
    if (fits(r)) return static_cast<int>(r);
  }
  return -1;
}

// Marks the read stream that matches the written one; false when none does.
bool TakeMatch(const StreamTally& written, const std::vector<StreamTally>& read,
               std::vector<bool>& taken, bool keepsBoundaries) {
  for (size_t r = 0; r < read.size(); ++r) {
    if (!taken[r] && IsCompared(read[r], keepsBoundaries) &&
        SameStream(written, read[r], keepsBoundaries)) {
      taken[r] = true;
      return true;
    }
  }
  return false;
}

std::string MetadataText(const AVStream& stream, const char* key) {
  const char* value = MetadataValue(stream.metadata, key);
  return value != nullptr ? value : "";
}

// An attachment's file lives in its stream's parameters, its name and type
// in the stream's metadata, as the Matroska reader and writer keep them.
void TakeAttachment(const AVStream& stream, StreamTally& tally) {
  if (stream.codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT) return;
  tally.label = MetadataText(stream, "filename") + '\n' +
                MetadataText(stream, "mimetype");
  tally.Add(stream.codecpar->extradata, stream.codecpar->extradata_size);
}

void SetKind(const AVStream& stream, StreamTally& tally) {
  tally.type = stream.codecpar->codec_type;
  tally.codec = stream.codecpar->codec_id;
  TakeAttachment(stream, tally);
}

}  // namespace

void StreamTally::Add(const uint8_t* data, int size) {
  const uint64_t length = size > 0 ? static_cast<uint64_t>(size) : 0;
  ++packets;
  bytes += static_cast<int64_t>(length);
  sizes = XXH3_64bits_withSeed(&length, sizeof(length), sizes);
  payload.Add(data, length);
}

OutputTally EmptyTally(const AVFormatContext* output) {
  OutputTally tally;
  if (output == nullptr) return tally;
  tally.muxer = output->oformat->name;
  tally.streams.resize(output->nb_streams);
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    SetKind(*output->streams[i], tally.streams[i]);
  }
  return tally;
}

int TallyFile(const std::string& path, const std::string& muxer,
              FileTally& tally) {
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return AVERROR(ENOMEM);
  raw->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  int result = OpenLocalInput(&raw, path, nullptr, ReaderFor(muxer));
  if (result != 0) return result;
  const InputContextPtr context(raw);
  tally.keepsBoundaries = KeepsPacketBoundaries(*raw);
  std::vector<StreamTally>& tallies = tally.streams;
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return AVERROR(ENOMEM);
  while ((result = av_read_frame(raw, packet.get())) >= 0) {
    // Streams of a container without a header appear with their packets.
    tallies.resize(raw->nb_streams);
    tallies[packet->stream_index].Add(packet->data, packet->size);
    av_packet_unref(packet.get());
  }
  tallies.resize(raw->nb_streams);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    SetKind(*raw->streams[i], tallies[i]);
  }
  tally.chapters = ChapterMarks(*raw);
  return result == AVERROR_EOF ? 0 : result;
}

std::u16string TallyMismatch(const std::vector<StreamTally>& written,
                             const std::vector<StreamTally>& read,
                             bool keepsBoundaries) {
  std::vector<bool> taken(read.size(), false);
  std::vector<size_t> unmatched;
  for (size_t w = 0; w < written.size(); ++w) {
    if (IsCompared(written[w], keepsBoundaries) &&
        !TakeMatch(written[w], read, taken, keepsBoundaries)) {
      unmatched.push_back(w);
    }
  }
  if (!unmatched.empty()) {
    const size_t w = unmatched.front();
    const int r = Counterpart(written[w], w, read, taken, keepsBoundaries);
    return StreamName(written[w], w) +
           (r < 0 ? std::u16string(u" 未能读回")
                  : u" " + Difference(written[w], read[r], keepsBoundaries));
  }
  for (size_t r = 0; r < read.size(); ++r) {
    if (!taken[r] && IsCompared(read[r], keepsBoundaries)) {
      return u"读回了未写入的" + StreamName(read[r], r);
    }
  }
  return std::u16string();
}

std::u16string ReadBackFailure(const std::string& path,
                               const OutputTally& written,
                               std::vector<ChapterMark>& chapters) {
  FileTally read;
  const int result = TallyFile(path, written.muxer, read);
  if (result != 0) {
    return u"输出文件回读失败 (" + GetAVErrorDescription(result) + u")" +
           kStoppedSuffix;
  }
  chapters = std::move(read.chapters);
  const std::u16string mismatch =
      TallyMismatch(written.streams, read.streams, read.keepsBoundaries);
  if (mismatch.empty()) return mismatch;
  return u"输出文件回读与写入的不一致: " + mismatch + kStoppedSuffix;
}

}  // namespace tessor

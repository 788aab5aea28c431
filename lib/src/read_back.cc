#include "read_back.h"

#include <algorithm>
#include <cstring>
#include <tuple>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ffmpeg_ptr.h"
#include "local_file.h"

namespace tessor {
namespace {

// A program stream cuts packets into packs and its reader hands out what
// each pack carried; it also tells a stream's kind by probing its
// (enciphered) bytes. Only the bytes of its streams, of whatever kind, can
// be compared.
bool KeepsPacketBoundaries(const AVFormatContext& context) {
  return std::strcmp(context.iformat->name, "mpeg") != 0;
}

bool TallyFile(const std::string& path, std::vector<StreamTally>& tallies,
               bool& keepsBoundaries) {
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return false;
  raw->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return false;
  const InputContextPtr context(raw);
  keepsBoundaries = KeepsPacketBoundaries(*raw);
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return false;
  int read = 0;
  while ((read = av_read_frame(raw, packet.get())) >= 0) {
    // Streams of a container without a header appear with their packets.
    tallies.resize(raw->nb_streams);
    StreamTally& tally = tallies[packet->stream_index];
    ++tally.packets;
    tally.bytes += packet->size;
    av_packet_unref(packet.get());
  }
  tallies.resize(raw->nb_streams);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    tallies[i].type = raw->streams[i]->codecpar->codec_type;
  }
  return read == AVERROR_EOF;
}

// Video and audio carry what the run transforms and what the user watches.
// Subtitles are copied as they are, and muxers add to them (the MP4 muxer
// fills the gaps between cues with empty samples); data streams are never
// copied, so one in the output is the muxer's own (a MOV timecode track).
bool IsCompared(AVMediaType type) {
  return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// Streams without packets are left out (a headerless container has no trace
// of them), and readers may number streams in another order than the muxer
// did, so the tallies are compared as sorted lists.
std::vector<std::tuple<int, int64_t, int64_t>> Comparable(
    const std::vector<StreamTally>& tallies, bool keepsBoundaries) {
  std::vector<std::tuple<int, int64_t, int64_t>> list;
  for (const StreamTally& tally : tallies) {
    if (tally.packets == 0) continue;
    if (!keepsBoundaries) {
      list.emplace_back(AVMEDIA_TYPE_UNKNOWN, 0, tally.bytes);
    } else if (IsCompared(tally.type)) {
      list.emplace_back(tally.type, tally.packets, tally.bytes);
    }
  }
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

std::vector<StreamTally> EmptyTallies(const AVFormatContext* output) {
  if (output == nullptr) return {};
  std::vector<StreamTally> tallies(output->nb_streams);
  for (unsigned i = 0; i < output->nb_streams; ++i) {
    tallies[i].type = output->streams[i]->codecpar->codec_type;
  }
  return tallies;
}

bool OutputReadsBackAsWritten(const std::string& path,
                              const std::vector<StreamTally>& written) {
  std::vector<StreamTally> read;
  bool keepsBoundaries = true;
  if (!TallyFile(path, read, keepsBoundaries)) return false;
  return Comparable(read, keepsBoundaries) ==
         Comparable(written, keepsBoundaries);
}

}  // namespace tessor

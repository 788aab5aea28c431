#include "read_completeness.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "local_file.h"
#include "mp4_box_walk.h"
#include "timestamp_discontinuities.h"

namespace tessor {
namespace {

// A reader that resyncs loses the rest of a cluster or a fragment, often a
// second or more; the timestamps of whole files stray from their packets'
// durations by rounding, a few milliseconds.
constexpr AVRational kLargestUnexplainedGap = {1, 4};

int64_t Later(int64_t a, int64_t b) {
  if (a == AV_NOPTS_VALUE) return b;
  if (b == AV_NOPTS_VALUE) return a;
  return std::max(a, b);
}

bool IsMp4Family(const AVFormatContext& input) {
  return input.iformat != nullptr &&
         std::strncmp(input.iformat->name, "mov,", 4) == 0;
}

// The latest time the container's own index names for a stream; its entries
// are those the read met and those the reader took from the file's index.
// Only a video stream's index is in the times of its packets: AVI indexes
// block-aligned audio by its bytes.
int64_t LatestIndexed(AVStream& stream) {
  int64_t latest = AV_NOPTS_VALUE;
  const int count = avformat_index_get_entries_count(&stream);
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(&stream, i);
    if (entry != nullptr && !(entry->flags & AVINDEX_DISCARD_FRAME)) {
      latest = Later(latest, entry->timestamp);
    }
  }
  return latest;
}

// A jump forward that the durations before it do not explain, of ticks of
// base: lost data, unless it is large enough to be a discontinuity of a
// format that may carry them (two recordings joined, a reset clock).
bool IsLoss(uint64_t ticks, AVRational base, bool discontinuous) {
  const int64_t jump = ticks > static_cast<uint64_t>(INT64_MAX)
                           ? INT64_MAX
                           : static_cast<int64_t>(ticks);
  if (av_compare_ts(jump, base, 1, kLargestUnexplainedGap) <= 0) return false;
  return !discontinuous ||
         av_compare_ts(jump, base, kDiscontinuityJump, AV_TIME_BASE_Q) <= 0;
}

bool HasPackets(const AVFormatContext& input, unsigned index, AVMediaType type,
                int64_t packets) {
  return input.streams[index]->codecpar->codec_type == type && packets > 0;
}

}  // namespace

ReadCompleteness::ReadCompleteness(const AVFormatContext& input)
    : discontinuous_(input.iformat != nullptr &&
                     (input.iformat->flags & AVFMT_TS_DISCONT)) {
  if (!IsMp4Family(input)) return;
  std::string path;
  boxesFillFile_ =
      LocalFilePath(input.url, path) && TopLevelBoxesFillFile(path);
}

void ReadCompleteness::Note(const AVFormatContext& input,
                            const AVPacket& packet) {
  if (packet.flags & AV_PKT_FLAG_CORRUPT) corrupt_ = true;
  const int index = packet.stream_index;
  if (index < 0 || static_cast<unsigned>(index) >= input.nb_streams) return;
  // A reader may add a stream after the probe.
  if (tracks_.size() < input.nb_streams) tracks_.resize(input.nb_streams);
  Track& track = tracks_[index];
  ++track.packets;
  const int64_t start = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
  if (start == AV_NOPTS_VALUE) return;
  const AVRational base = input.streams[index]->time_base;
  if (track.expected != INT64_MIN && start > track.expected &&
      IsLoss(
          static_cast<uint64_t>(start) - static_cast<uint64_t>(track.expected),
          base, discontinuous_)) {
    track.gap = true;
  }
  track.latest = std::max(track.latest, Later(packet.pts, packet.dts));
  // Without a duration nothing tells how far the stream should go on.
  track.expected = packet.duration > 0 && start <= INT64_MAX - packet.duration
                       ? start + packet.duration
                       : INT64_MIN;
}

// Audio runs on without pauses in nearly every file, so a jump in it is the
// mark of lost data; video may hold a frame for long, and is judged only
// where there is no audio.
bool ReadCompleteness::StreamsWhole(const AVFormatContext& input) const {
  std::vector<Track> tracks = tracks_;
  tracks.resize(std::max<size_t>(tracks.size(), input.nb_streams));
  bool anyAudio = false;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    anyAudio =
        anyAudio || HasPackets(input, i, AVMEDIA_TYPE_AUDIO, tracks[i].packets);
  }
  const AVMediaType judged = anyAudio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const Track& track = tracks[i];
    const AVMediaType type = input.streams[i]->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
    if (HasPackets(input, i, judged, track.packets) && track.gap) return false;
    if (type != AVMEDIA_TYPE_VIDEO) continue;
    const int64_t indexed = LatestIndexed(*input.streams[i]);
    if (indexed != AV_NOPTS_VALUE &&
        (track.latest == INT64_MIN || indexed > track.latest)) {
      return false;
    }
  }
  return true;
}

bool ReadCompleteness::Whole(const AVFormatContext& input) const {
  return boxesFillFile_ && !corrupt_ && StreamsWhole(input);
}

}  // namespace tessor

/*
 * Handles AAC streams that have no configuration record and go to a muxer storing raw AAC, in two
 * passes. Before the header is written, TakeAdtsConfigurations runs each such stream's first
 * packet through FFmpeg's aac_adtstoasc filter and stores the record the filter reports as the
 * output stream's extradata. During the copy, an AdtsHeaders built from the same input, output and
 * stream map keeps one open filter per such stream and passes each of their packets through it.
 * streamMap maps input indices to output indices, with negative entries for streams that are not
 * copied.
 */
#include "adts_headers.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "codec_support.h"
#include "ffmpeg_ptr.h"
#include "first_packet.h"

namespace tessor {
namespace {

// A stream without a configuration record carries its headers in every
// packet.
bool HasAdtsHeaders(const AVCodecParameters& input) {
  return input.codec_id == AV_CODEC_ID_AAC && input.extradata_size <= 0;
}

bool StripsHeaders(const AVFormatContext& output,
                   const AVCodecParameters& input) {
  const char* muxer = output.oformat->name;
  return HasAdtsHeaders(input) && StoresRawAac(muxer);
}

BsfPtr OpenFilter(const AVStream& input) {
  const AVBitStreamFilter* kind = av_bsf_get_by_name("aac_adtstoasc");
  AVBSFContext* raw = nullptr;
  if (kind == nullptr || av_bsf_alloc(kind, &raw) < 0) return nullptr;
  BsfPtr filter(raw);
  if (avcodec_parameters_copy(filter->par_in, input.codecpar) < 0) {
    return nullptr;
  }
  filter->time_base_in = input.time_base;
  if (av_bsf_init(filter.get()) < 0) return nullptr;
  return filter;
}

// The filter answers every packet with exactly one.
bool Filter(AVBSFContext& filter, AVPacket& packet) {
  // Sending hands the packet's contents to the filter and leaves the packet blank, so the result
  // is received back into the same packet.
  return av_bsf_send_packet(&filter, &packet) >= 0 &&
         av_bsf_receive_packet(&filter, &packet) >= 0;
}

// The record the filter derives from the first packet's header.
bool TakeConfiguration(const AVFormatContext& input, int index,
                       AVCodecParameters& output) {
  std::string first;
  if (!ReadFirstPacket(input, index, first)) return false;
  const BsfPtr filter = OpenFilter(*input.streams[index]);
  const PacketPtr packet(av_packet_alloc());
  if (filter == nullptr || packet == nullptr ||
      av_new_packet(packet.get(), static_cast<int>(first.size())) < 0) {
    return false;
  }
  // av_new_packet already sized the buffer to first.size() and padded it, so the copy fills
  // exactly the payload.
  std::memcpy(packet->data, first.data(), first.size());
  if (!Filter(*filter, *packet)) return false;
  size_t size = 0;
  const uint8_t* record =
      av_packet_get_side_data(packet.get(), AV_PKT_DATA_NEW_EXTRADATA, &size);
  if (record == nullptr || size == 0) return false;
  // The zeroed padding after the record is what FFmpeg expects after any extradata, and the old
  // record is freed first so that a second call does not leak it.
  auto* copy =
      static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (copy == nullptr) return false;
  std::memcpy(copy, record, size);
  av_freep(&output.extradata);
  output.extradata = copy;
  output.extradata_size = static_cast<int>(size);
  return true;
}

}  // namespace

void TakeAdtsConfigurations(const AVFormatContext& input,
                            AVFormatContext& output,
                            const std::vector<int>& streamMap) {
  // Bounded by both the map and the input's stream count, so a map of a different length than the
  // input is tolerated; the result of TakeConfiguration is not checked.
  for (size_t i = 0; i < streamMap.size() && i < input.nb_streams; ++i) {
    if (streamMap[i] >= 0 &&
        StripsHeaders(output, *input.streams[i]->codecpar)) {
      TakeConfiguration(input, static_cast<int>(i),
                        *output.streams[streamMap[i]]->codecpar);
    }
  }
}

AdtsHeaders::AdtsHeaders(const AVFormatContext& input,
                         const AVFormatContext& output,
                         const std::vector<int>& streamMap)
    : strips_(input.nb_streams, false), filters_(input.nb_streams) {
  for (size_t i = 0; i < streamMap.size() && i < input.nb_streams; ++i) {
    strips_[i] =
        streamMap[i] >= 0 && StripsHeaders(output, *input.streams[i]->codecpar);
    if (strips_[i]) filters_[i] = OpenFilter(*input.streams[i]);
  }
}

bool AdtsHeaders::Strip(AVPacket& packet) {
  const int index = packet.stream_index;
  // Packets of streams that are not stripped, and those whose index falls outside the input's
  // streams, pass untouched and count as success.
  if (index < 0 || static_cast<size_t>(index) >= strips_.size() ||
      !strips_[index]) {
    return true;
  }
  return filters_[index] != nullptr && Filter(*filters_[index], packet);
}

}  // namespace tessor

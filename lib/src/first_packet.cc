#include "first_packet.h"

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ffmpeg_ptr.h"
#include "local_file.h"

namespace tessor {
namespace {

// Interleaved files give every stream a packet long before this.
constexpr int kPacketsScanned = 4000;

}  // namespace

bool ReadFirstPacket(const AVFormatContext& input, int streamIndex,
                     std::string& payload) {
  // The run opened its input by the local file's URL.
  std::string path;
  if (!LocalFilePath(input.url, path) || streamIndex < 0 ||
      static_cast<unsigned>(streamIndex) >= input.nb_streams) {
    return false;
  }
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return false;
  const InputContextPtr reader(raw);
  // Streams are numbered as the same reader meets them in the same bytes.
  if (reader->iformat != input.iformat) return false;
  const PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return false;
  const AVCodecID codec = input.streams[streamIndex]->codecpar->codec_id;
  for (int n = 0; n < kPacketsScanned && av_read_frame(raw, packet.get()) >= 0;
       ++n) {
    const int index = packet->stream_index;
    const bool found = index == streamIndex &&
                       reader->streams[index]->codecpar->codec_id == codec;
    if (found) {
      payload.assign(reinterpret_cast<const char*>(packet->data), packet->size);
    }
    av_packet_unref(packet.get());
    if (found) return true;
  }
  return false;
}

}  // namespace tessor

// Owners for FFmpeg objects, so that every way out of a stage frees them.
#ifndef TESSOR_FFMPEG_PTR_H
#define TESSOR_FFMPEG_PTR_H

extern "C" {
#include <libavcodec/bsf.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <memory>

namespace tessor {

// av_packet_free also drops any payload the packet still references, and it nulls only the
// deleter's local copy of the pointer.
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct BsfFree {
  void operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
};
using BsfPtr = std::unique_ptr<AVBSFContext, BsfFree>;

// This owner does not pass on avio_close's result, which can report a failed final flush.
struct IoClose {
  void operator()(AVIOContext* io) const { avio_close(io); }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoClose>;

// This is for contexts opened as input only; avformat_close_input also closes the input's I/O.
struct InputClose {
  void operator()(AVFormatContext* context) const {
    avformat_close_input(&context);
  }
};
using InputContextPtr = std::unique_ptr<AVFormatContext, InputClose>;

// An AVDictionary* that FFmpeg may replace through Address().
class Dictionary {
 public:
  Dictionary() = default;
  ~Dictionary() { av_dict_free(&dict_); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  void Set(const char* key, const char* value) {
    av_dict_set(&dict_, key, value, 0);
  }
  AVDictionary* Get() const { return dict_; }
  // FFmpeg may free the dictionary and store one holding the entries it did not use; dict_ then
  // owns that one.
  AVDictionary** Address() { return &dict_; }
  void Free() { av_dict_free(&dict_); }

 private:
  AVDictionary* dict_ = nullptr;
};

}  // namespace tessor

#endif

// How the run's texts name a stream: its kind, its number and its codec.
#ifndef TESSOR_STREAM_NAME_H
#define TESSOR_STREAM_NAME_H

#include <cstddef>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
}

namespace tessor {

// For example "音频流 1 (adpcm_ms)".
std::u16string StreamName(AVMediaType type, AVCodecID codec, size_t index);

}  // namespace tessor

#endif

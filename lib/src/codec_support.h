// Whether an output container can carry an input stream as it is.
#ifndef TESSOR_CODEC_SUPPORT_H
#define TESSOR_CODEC_SUPPORT_H

struct AVFormatContext;
struct AVStream;

namespace tessor {

// Video, audio and subtitle streams whose codec the output's muxer accepts
// at normal compliance. A muxer that cannot judge a codec (the MPEG program
// stream family knows only its two defaults) writes such streams all the
// same, so that answer accepts them; data and attachment streams never pass.
bool IsCodecSupportedByOutput(const AVFormatContext* output,
                              const AVStream* stream);

}  // namespace tessor

#endif

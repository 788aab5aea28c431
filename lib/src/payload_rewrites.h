// Muxers that rewrite a payload by parsing it. MP4-family and Matroska
// outputs filter AV1 OBUs and turn H.264/HEVC start codes into length
// prefixes; the MP4 family reads every AC-3 frame header and drops the
// packets it cannot parse; program streams replace the first bytes of every
// DVD LPCM packet. On enciphered or scrambled bytes that cuts, drops or
// changes data, so such a stream is refused before any file is written.
#ifndef TESSOR_PAYLOAD_REWRITES_H
#define TESSOR_PAYLOAD_REWRITES_H

#include <string>

struct AVFormatContext;
struct AVStream;

namespace tessor {

// Empty when the output's muxer stores the chosen video stream's enciphered
// payloads as given; else the refusal, naming the input stream (inputIndex)
// and the container. stream is the output stream, with the parameters the
// muxer will see.
std::u16string VideoRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex);

// The same for the chosen audio stream, scrambled with scrambleType.
std::u16string AudioRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex,
                                   int scrambleType);

}  // namespace tessor

#endif

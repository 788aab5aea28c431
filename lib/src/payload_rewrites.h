// Muxers that rewrite a payload by parsing it. MP4-family and Matroska
// outputs filter AV1 OBUs and turn H.264/HEVC start codes into length
// prefixes; the MP4 family reads every AC-3 frame header and drops the
// packets it cannot parse, joins E-AC-3 frames of fewer than six blocks,
// counts AMR frames by their type bytes and takes AAC only without ADTS
// headers (as FLV does: the run strips them when it can make the
// configuration record); Matroska strips WavPack block headers, which its
// reader makes again with bytes zeroed; program streams replace the first
// bytes of every DVD LPCM packet. On enciphered or scrambled bytes that
// cuts, drops or changes data, so such a stream is refused before any file
// is written. FLV audio at a sample rate its tags cannot name is refused in
// the same form.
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

// Whether the refusal of the chosen audio stream depends on its first
// packet, in plain text.
bool NeedsFirstAudioPacket(const AVFormatContext& output,
                           const AVStream& stream);

// The same for the chosen audio stream, scrambled with scrambleType;
// firstPacket is its first payload, empty when it was not read.
std::u16string AudioRewriteRefusal(const AVFormatContext& output,
                                   const AVStream& stream, int inputIndex,
                                   int scrambleType,
                                   const std::string& firstPacket);

}  // namespace tessor

#endif

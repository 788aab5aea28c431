// Whether an output container can carry an input stream as it is.
#ifndef TESSOR_CODEC_SUPPORT_H
#define TESSOR_CODEC_SUPPORT_H

struct AVCodecParameters;
struct AVFormatContext;
struct AVStream;

namespace tessor {

// Whether FFmpeg's RealMedia muxer writes the output.
bool IsRealMediaOutput(const AVFormatContext& output);

// The muxers built on FFmpeg's MP4/MOV writer.
bool IsMp4FamilyMuxer(const char* muxerName);

// The muxers built on FFmpeg's program-stream writer.
bool IsProgramStreamMuxer(const char* muxerName);

// The muxers built on FFmpeg's Matroska writer.
bool IsMatroskaMuxer(const char* muxerName);

bool IsFlvMuxer(const char* muxerName);

// The muxers that store AAC as raw frames under a configuration record, so
// that ADTS headers must come off its packets.
bool StoresRawAac(const char* muxerName);

// Parameter sets stored as a configuration record (its version byte is 1),
// the NAL units length-prefixed, rather than in start-code packets.
bool HasConfigurationRecord(const AVCodecParameters& codec);

// H.264 whose parameter sets are a configuration record, its NAL units
// length-prefixed; start-code H.264 carries them in its packets.
bool HasAvcConfigurationRecord(const AVCodecParameters& codec);

// Video, audio and subtitle streams whose codec the output's muxer accepts
// at normal compliance. The MPEG program-stream muxers cannot judge any
// codec but their two defaults; of those, what their writer really stores
// passes, and whatever else a muxer cannot judge is refused, so that the
// header never fails on it late. The RealMedia and FLV writers take one
// video and one audio stream, the first of each kind. An attached picture
// (cover art) passes only where the muxer stores it, so that it never fails
// the read-back. Attachments pass where the muxer stores them (Matroska),
// data streams never.
bool IsCodecSupportedByOutput(const AVFormatContext* output,
                              const AVStream* stream);

}  // namespace tessor

#endif

// RealVideo frames as FFmpeg's RealMedia muxer takes them. Its reader puts a
// slice table in front of every frame, the layout the decoder wants; its
// writer stores a frame behind a header of its own, from which the reader
// makes the table again. A frame of one slice thus goes to the writer
// without its table and comes back byte for byte; the writer has no way to
// describe a frame of several slices.
#ifndef TESSOR_REAL_MEDIA_FRAMES_H
#define TESSOR_REAL_MEDIA_FRAMES_H

#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace tessor {

class RealMediaFrames {
 public:
  // Finds the RealVideo streams of a RealMedia output; none for others.
  explicit RealMediaFrames(const AVFormatContext& output);

  // packet is already numbered for the output. False for a frame of a
  // RealVideo stream that the writer cannot store as it is.
  bool Adapt(AVPacket& packet) const;

 private:
  std::vector<bool> realVideo_;
};

}  // namespace tessor

#endif

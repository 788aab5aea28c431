// A heuristic look at a video payload for the start of an intra picture
// (H.264, H.265, MPEG-1/2, H.263 and VC-1 forms).
#ifndef TESSOR_KEY_FRAME_DETECT_H
#define TESSOR_KEY_FRAME_DETECT_H

#include <cstdint>

namespace tessor {

// 1 when an intra picture is recognised, else -1.
int32_t DetectKeyFrame(const uint8_t* data, uint32_t size);

// Accepts every answer of DetectKeyFrame, so every packet passes: a packet
// the heuristic misreads is still enciphered.
bool IsKeyFramePacket(const uint8_t* data, uint32_t size);

}  // namespace tessor

#endif

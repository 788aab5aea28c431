// The audio scramble: a XOR with a byte that depends on the position alone,
// so applying it twice restores the payload. CVideoAESCommon::ScrambleAudioData
// (cipher.h) is its entry point.
#ifndef TESSOR_AUDIO_SCRAMBLER_H
#define TESSOR_AUDIO_SCRAMBLER_H

#include <cstdint>

#include "cipher.h"

namespace tessor {

// Added to the byte position before the XOR, so that position 0 changes too.
constexpr uint8_t kAudioXorAddend = 0xA7;

// Scrambles at most 64 bytes from start; nothing when size is not above start.
void XorScrambleRange(uint8_t* data, uint32_t size, uint32_t start);

}  // namespace tessor

#endif

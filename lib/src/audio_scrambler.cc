/*
 * Scrambles audio payloads in place by XOR with a byte derived from each position, across the
 * whole packet or a window of at most 64 bytes.
 */
#include "audio_scrambler.h"

#include <algorithm>

#include "extension_tables.h"

namespace tessor {
namespace {

constexpr uint32_t kPartialScrambleBytes = 64;

// The key byte depends on the position alone, never on the payload.
void XorPositions(uint8_t* data, uint32_t begin, uint32_t end) {
  for (uint32_t p = begin; p < end; ++p) {
    // Position 0 gets 0xA7 and position 1 gets 0xA8; the cast wraps, so positions 256 apart share
    // a key byte.
    data[p] ^= static_cast<uint8_t>(p + kAudioXorAddend);
  }
}

}  // namespace

void XorScrambleRange(uint8_t* data, uint32_t size, uint32_t start) {
  if (data == nullptr || size <= start) return;
  // Size 100 with start 50 scrambles positions 50 to 99.
  const uint32_t count = std::min(size - start, kPartialScrambleBytes);
  XorPositions(data, start, start + count);
}

void CVideoAESCommon::ScrambleAudioData(uint8_t* data, uint32_t size,
                                        int type) {
  if (data == nullptr || size == 0) return;
  switch (type) {
    case ScrambleWholePacket:
      XorPositions(data, 0, size);
      break;
    case ScramblePartial:
      XorScrambleRange(data, size, static_cast<uint32_t>(m_audioScrambleStart));
      break;
    default:
      break;
  }
}

}  // namespace tessor

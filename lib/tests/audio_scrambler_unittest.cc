/*
 * Tests the audio scramble on its own. The whole-packet kind XORs each byte with its position plus
 * kAudioXorAddend. The partial kind changes only positions 10 to 73, XorScrambleRange changes at
 * most 64 bytes from a start, and any other type changes nothing. ExpectScrambled rebuilds the
 * expected bytes from KeyByte, and a second pass must restore the input because XOR undoes itself.
 */
#include "audio_scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "extension_tables.h"

namespace tessor {
namespace {

std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> data(size);
  // Bytes that depend on their position, so a byte combined at the wrong position shows.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
  return data;
}

uint8_t KeyByte(size_t position) {
  // The uint8_t cast wraps the sum, so position 256 uses the same key byte as position 0.
  return static_cast<uint8_t>(position + kAudioXorAddend);
}

// Positions [begin, end) are combined with their key byte; the rest is kept.
void ExpectScrambled(const std::vector<uint8_t>& original,
                     const std::vector<uint8_t>& scrambled, size_t begin,
                     size_t end) {
  ASSERT_EQ(original.size(), scrambled.size());
  for (size_t p = 0; p < original.size(); ++p) {
    const bool inRange = p >= begin && p < end;
    const uint8_t expected = inRange ? original[p] ^ KeyByte(p) : original[p];
    ASSERT_EQ(scrambled[p], expected) << "position " << p;
  }
}

struct ScrambleCase {
  int type;
  size_t size;
  size_t begin;
  size_t end;
};

TEST(AudioScrambler, ChangesExactlyTheRangeAndTwiceRestores) {
  // Partial cases: 10 bytes change nothing, 11 change only byte 10, and 100 stop at 74. So the
  // partial range is positions 10 to 73, cut at the payload's end. Types 0, 3 and -1 change
  // nothing.
  const ScrambleCase cases[] = {
      {ScrambleWholePacket, 1, 0, 1},
      {ScrambleWholePacket, 300, 0, 300},  // positions past 255 wrap the key
      {ScramblePartial, 10, 0, 0},
      {ScramblePartial, 11, 10, 11},
      {ScramblePartial, 74, 10, 74},
      {ScramblePartial, 100, 10, 74},
      {0, 100, 0, 0},
      {3, 100, 0, 0},
      {-1, 100, 0, 0},
  };
  // ScrambleAudioData runs here without InitializeEncryption, so the audio scramble needs no key.
  CVideoAESCommon cipher;
  for (const ScrambleCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", size " +
                 std::to_string(c.size));
    const std::vector<uint8_t> original = Payload(c.size);
    std::vector<uint8_t> data = original;
    cipher.ScrambleAudioData(data.data(), static_cast<uint32_t>(data.size()),
                             c.type);
    ExpectScrambled(original, data, c.begin, c.end);
    cipher.ScrambleAudioData(data.data(), static_cast<uint32_t>(data.size()),
                             c.type);
    EXPECT_EQ(data, original);
  }
}

TEST(AudioScrambler, PartialUsesTheWholePacketKeyBytes) {
  CVideoAESCommon cipher;
  std::vector<uint8_t> whole = Payload(100);
  std::vector<uint8_t> partial = whole;
  cipher.ScrambleAudioData(whole.data(), 100, ScrambleWholePacket);
  cipher.ScrambleAudioData(partial.data(), 100, ScramblePartial);
  for (size_t p = 10; p < 74; ++p) EXPECT_EQ(partial[p], whole[p]) << p;
  // Position 0 is combined with the addend itself.
  EXPECT_EQ(whole[0], Payload(1)[0] ^ kAudioXorAddend);
}

TEST(AudioScrambler, EmptyAndNullPayloadsAreLeftAlone) {
  CVideoAESCommon cipher;
  cipher.ScrambleAudioData(nullptr, 100, ScrambleWholePacket);
  cipher.ScrambleAudioData(nullptr, 100, ScramblePartial);
  XorScrambleRange(nullptr, 100, 0);
  uint8_t byte = 0x42;
  cipher.ScrambleAudioData(&byte, 0, ScrambleWholePacket);
  XorScrambleRange(&byte, 0, 0);
  XorScrambleRange(&byte, 1, 1);
  EXPECT_EQ(byte, 0x42);
}

TEST(AudioScrambler, RangeFromAnyStartIsAtMost64Bytes) {
  const std::vector<uint8_t> original = Payload(200);
  std::vector<uint8_t> data = original;
  // The arguments are payload, size and start: 200 bytes from 100 change positions 100 to 163,
  // while a size of 120 cuts the range at 120.
  XorScrambleRange(data.data(), 200, 100);
  ExpectScrambled(original, data, 100, 164);
  data = original;
  XorScrambleRange(data.data(), 120, 100);
  ExpectScrambled(original, data, 100, 120);
}

}  // namespace
}  // namespace tessor

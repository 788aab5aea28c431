/*
 * Checks DetectKeyFrame against hand-built payloads, each row pairing a byte pattern with 1 for a
 * key frame or -1 for none. Further tests build buffers whose first four bytes are a length word
 * sized against the buffer, then pass a null buffer. Detect turns a vector into the pointer and
 * 32-bit size the detector takes. IsKeyFramePacket is checked apart from the detector: it answers
 * true for a null, an ordinary and a key-frame payload alike.
 */
#include "key_frame_detect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessor {
namespace {

// One row of the table: what names the case in a failure message, and expected is the detector's
// return for payload.
struct DetectCase {
  const char* what;
  std::vector<uint8_t> payload;
  int32_t expected;
};

// The vector's size is narrowed to the detector's uint32_t length; every payload here is only a
// few bytes long.
int32_t Detect(const std::vector<uint8_t>& payload) {
  return DetectKeyFrame(payload.data(), static_cast<uint32_t>(payload.size()));
}

TEST(KeyFrameDetect, ScansAndPrefixes) {
  const DetectCase cases[] = {
      {"too short", {0x00, 0x00, 0x01}, -1},
      {"no start code", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, -1},
      {"H.264 IDR, 3-byte start code", {0x00, 0x00, 0x01, 0x65, 0x88, 0x84}, 1},
      {"H.264 IDR, 4-byte start code",
       {0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84}, 1},
      {"H.264 non-IDR slice, intra bits 2",
       {0x00, 0x00, 0x01, 0x41, 0x40, 0x11}, 1},
      {"H.264 non-IDR slice, intra bits 7",
       {0x00, 0x00, 0x01, 0x41, 0xE0, 0x11}, 1},
      {"H.264 non-IDR slice, P bits", {0x00, 0x00, 0x01, 0x41, 0x9A, 0x11}, -1},
      {"H.265 IDR_W_RADL", {0x00, 0x00, 0x01, 0x26, 0x01, 0xAF}, 1},
      {"H.265 CRA", {0x00, 0x00, 0x01, 0x2A, 0x01, 0xAF}, 1},
      {"H.265 trail", {0x00, 0x00, 0x01, 0x02, 0x01, 0xAF}, -1},
      {"MPEG picture, I", {0x00, 0x00, 0x01, 0x00, 0x00, 0x08}, 1},
      {"MPEG picture, P", {0x00, 0x00, 0x01, 0x00, 0x00, 0x10}, -1},
      {"H.263 picture start code", {0x00, 0x00, 0x80, 0x02, 0x0A, 0x11}, 1},
      {"H.263 with bit 1 set", {0x00, 0x00, 0x82, 0x02, 0x0A, 0x11}, -1},
      {"VC-1 frame, top bits 0",
       {0x00, 0x00, 0x01, 0x0D, 0x3F, 0x11, 0x22, 0x33}, 1},
      {"VC-1 entry point, top bits 3",
       {0x00, 0x00, 0x01, 0x0E, 0xC0, 0x11, 0x22, 0x33}, 1},
      {"VC-1 frame, top bits 1",
       {0x00, 0x00, 0x01, 0x0D, 0x40, 0x11, 0x22, 0x33}, -1},
      {"VC-1 needs 8 bytes", {0x00, 0x00, 0x01, 0x0D, 0x3F, 0x11, 0x22}, -1},
      // The length prefix 1 hides the start code it looks like.
      {"length-prefixed 1",
       {0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x11}, -1},
      {"length prefix, IDR behind it",
       {0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84}, 1},
      {"AVI chunk header skipped",
       {'0', '0', 'd', 'c', 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x65,
        0x88},
       1},
      {"AVI chunk header hides a start code in its size field",
       {'0', '0', 'd', 'b', 0x00, 0x00, 0x01, 0x65, 0x11, 0x11, 0x11}, -1},
  };
  // EXPECT_EQ does not stop the loop, so every row is checked even after one fails, and the row's
  // name labels the message.
  for (const DetectCase& c : cases) {
    EXPECT_EQ(Detect(c.payload), c.expected) << c.what;
  }
}

// Bytes 0 to 3 as a big-endian length, an H.264 IDR header at index 3 when
// the length is 0x165, and filler up to size.
std::vector<uint8_t> LengthPrefixed(uint32_t length, size_t size) {
  // The 0x11 filler has no zero byte, so no start code can form in it and only the four length
  // bytes decide the result.
  std::vector<uint8_t> data(size, 0x11);
  // Big-endian: 0x100000 gives 00 10 00 00, and the test then puts 01 65 at indices 4 and 5 so
  // that bytes 2 to 5 read as a start code.
  data[0] = static_cast<uint8_t>(length >> 24);
  data[1] = static_cast<uint8_t>(length >> 16);
  data[2] = static_cast<uint8_t>(length >> 8);
  data[3] = static_cast<uint8_t>(length);
  return data;
}

TEST(KeyFrameDetect, LengthPrefixIsDroppedOnlyWhenPlausible) {
  // 00 00 01 65: a start code read in the clear, a length of 0x165 when
  // dropped; the scans see it only when the four bytes stay.
  EXPECT_EQ(Detect(LengthPrefixed(0x165, 0x165 + 4)), 1)
      << "a length equal to size - 4 is kept";
  // One more byte of filler leaves 0x165 below size - 4, so the word is taken as a length and
  // skipped, and with it the start code it spelled.
  EXPECT_EQ(Detect(LengthPrefixed(0x165, 0x165 + 5)), -1)
      << "a length below size - 4 is dropped";

  // 00 10 00 00 01 65: a start code at index 2 unless the word is dropped.
  std::vector<uint8_t> large = LengthPrefixed(0x100000, 0x100000 + 16);
  large[4] = 0x01;
  large[5] = 0x65;
  EXPECT_EQ(Detect(large), 1) << "a length of 0x100000 is kept";
  // Byte 1 going from 0x10 to 0x0F makes the length 0xF0000 and leaves the start code at index 2
  // untouched, so only the length's size changes the outcome.
  large[1] = 0x0F;
  EXPECT_EQ(Detect(large), -1) << "a length of 0xF0000 is dropped";
}

TEST(KeyFrameDetect, NullIsNoKeyFrameButEveryPacketPasses) {
  // A null buffer gives -1 even with a nonzero size.
  EXPECT_EQ(DetectKeyFrame(nullptr, 100), -1);
  // The packet check passes a null, zero-length packet just as it passes the two payloads below.
  EXPECT_TRUE(IsKeyFramePacket(nullptr, 0));
  const uint8_t idr[] = {0x00, 0x00, 0x01, 0x65, 0x88, 0x84};
  const uint8_t other[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  EXPECT_TRUE(IsKeyFramePacket(idr, sizeof(idr)));
  EXPECT_TRUE(IsKeyFramePacket(other, sizeof(other)));
}

}  // namespace
}  // namespace tessor

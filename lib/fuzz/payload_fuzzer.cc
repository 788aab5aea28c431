// Arbitrary payloads for the key-frame test and the audio scrambles: neither
// may touch a byte outside the payload (the sanitizers watch), the test
// answers only 1 or -1 and passes every packet, and each scramble restores
// the payload when applied twice and changes no byte outside its range.
#include <cstdint>
#include <vector>

#include "audio_scrambler.h"
#include "cipher.h"
#include "extension_tables.h"
#include "fuzz_check.h"
#include "key_frame_detect.h"

namespace {

using tessor::fuzz::Require;

void CheckKeyFrameTest(const uint8_t* data, uint32_t size) {
  const int32_t answer = tessor::DetectKeyFrame(data, size);
  Require(answer == 1 || answer == -1, "DetectKeyFrame answers 1 or -1");
  Require(tessor::IsKeyFramePacket(data, size),
          "IsKeyFramePacket passes every payload");
}

// Bytes before first and from last on must come back unchanged.
void CheckUntouchedOutside(const std::vector<uint8_t>& original,
                           const std::vector<uint8_t>& scrambled, size_t first,
                           size_t last) {
  for (size_t i = 0; i < original.size(); ++i) {
    if (i < first || i >= last) {
      Require(original[i] == scrambled[i], "bytes outside the range stay");
    }
  }
}

void CheckScramble(const std::vector<uint8_t>& original, int type) {
  static tessor::CVideoAESCommon cipher;
  std::vector<uint8_t> payload = original;
  const auto size = static_cast<uint32_t>(payload.size());
  cipher.ScrambleAudioData(payload.data(), size, type);
  const size_t start = cipher.m_audioScrambleStart;
  switch (type) {
    case tessor::ScrambleWholePacket:
      break;
    case tessor::ScramblePartial:
      CheckUntouchedOutside(original, payload, start, start + 64);
      break;
    default:
      Require(payload == original, "other types leave the payload");
  }
  cipher.ScrambleAudioData(payload.data(), size, type);
  Require(payload == original, "a scramble applied twice restores");
}

void CheckRange(const std::vector<uint8_t>& original, uint32_t start) {
  std::vector<uint8_t> payload = original;
  const auto size = static_cast<uint32_t>(payload.size());
  tessor::XorScrambleRange(payload.data(), size, start);
  CheckUntouchedOutside(original, payload, start, size_t{start} + 64);
  tessor::XorScrambleRange(payload.data(), size, start);
  Require(payload == original, "a range scramble applied twice restores");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto size32 = static_cast<uint32_t>(size);
  CheckKeyFrameTest(data, size32);
  // Copies of exactly the payload's size, so that a write past its end
  // lands in the sanitizer's red zone.
  const std::vector<uint8_t> payload(data, data + size);
  for (int type = -1; type <= 3; ++type) CheckScramble(payload, type);
  if (size > 0) CheckRange(payload, data[0]);
  return 0;
}

#include "key_frame_detect.h"

#include <cstring>

namespace tessor {
namespace {

// Above this a leading word is no plausible NAL unit length.
constexpr uint32_t kMaxLengthPrefix = 0x100000;

struct Payload {
  const uint8_t* s;
  uint32_t n;
};

// Skips an MP4-style length prefix or an AVI video chunk header, which
// would otherwise hide or fake a start code at the front.
Payload SkipContainerPrefix(const uint8_t* data, uint32_t size) {
  if (size < 8) return {data, size};
  const uint32_t length = (uint32_t{data[0]} << 24) |
                          (uint32_t{data[1]} << 16) |
                          (uint32_t{data[2]} << 8) | uint32_t{data[3]};
  if (length != 0 && length < size - 4 && length < kMaxLengthPrefix) {
    return {data + 4, size - 4};
  }
  const bool aviVideoChunk = std::memcmp(data, "00dc", 4) == 0 ||
                             std::memcmp(data, "00db", 4) == 0;
  if (aviVideoChunk && size > 8) return {data + 8, size - 8};
  return {data, size};
}

// The index of the header byte after a three- or four-byte start code at i,
// or 0 when there is none (a header byte is never at index 0). i + 3 < n.
uint32_t StartCodeHeader(const Payload& p, uint32_t i) {
  if (p.s[i] != 0 || p.s[i + 1] != 0) return 0;
  if (p.s[i + 2] == 1) return i + 3;
  if (p.s[i + 2] == 0 && p.s[i + 3] == 1) return i + 4;
  return 0;
}

// Every scan looks for two zero bytes first. Start codes are rare in coded
// data, so memchr walks to the next candidate instead of testing each byte:
// this runs on every video packet. Gives the first i >= from, below end,
// with p.s[i] == p.s[i + 1] == 0, or end. end + 1 < p.n.
uint32_t NextZeroPair(const Payload& p, uint32_t from, uint32_t end) {
  for (uint32_t i = from; i < end; ++i) {
    const void* zero = std::memchr(p.s + i, 0, end - i);
    if (zero == nullptr) return end;
    i = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - p.s);
    if (p.s[i + 1] == 0) return i;
  }
  return end;
}

// H.264: an IDR slice, or a non-IDR slice whose first header bits read as
// an intra slice type.
bool ScanH264(const Payload& p) {
  if (p.n < 5) return false;
  const uint32_t end = p.n - 4;
  for (uint32_t i = NextZeroPair(p, 0, end); i < end;
       i = NextZeroPair(p, i + 1, end)) {
    const uint32_t h = StartCodeHeader(p, i);
    if (h == 0) continue;
    const uint8_t type = p.s[h] & 0x1F;
    if (type == 5) return true;
    if (type == 1 && h + 1 < p.n) {
      const uint8_t slice = p.s[h + 1] >> 5;
      if (slice == 2 || slice == 7) return true;
    }
  }
  return false;
}

// H.265: a BLA, IDR or CRA picture (NAL unit types 16 to 21).
bool ScanH265(const Payload& p) {
  if (p.n < 5) return false;
  const uint32_t end = p.n - 4;
  for (uint32_t i = NextZeroPair(p, 0, end); i < end;
       i = NextZeroPair(p, i + 1, end)) {
    const uint32_t h = StartCodeHeader(p, i);
    if (h == 0 || h + 1 >= p.n) continue;
    const uint8_t type = p.s[h] & 0x7E;
    if (type >= 0x20 && type <= 0x2A) return true;
  }
  return false;
}

// MPEG-1/2: a picture start code with picture coding type intra.
bool ScanMpegPicture(const Payload& p) {
  if (p.n < 6) return false;
  const uint32_t end = p.n - 5;
  for (uint32_t i = NextZeroPair(p, 0, end); i < end;
       i = NextZeroPair(p, i + 1, end)) {
    if (p.s[i + 2] == 1 && p.s[i + 3] == 0 && (p.s[i + 5] & 0x38) == 0x08) {
      return true;
    }
  }
  return false;
}

// H.263: the 22-bit picture start code.
bool ScanH263(const Payload& p) {
  if (p.n < 6) return false;
  const uint32_t end = p.n - 5;
  for (uint32_t i = NextZeroPair(p, 0, end); i < end;
       i = NextZeroPair(p, i + 1, end)) {
    if ((p.s[i + 2] & 0xFC) == 0x80 && (p.s[i + 2] & 0x02) == 0) {
      return true;
    }
  }
  return false;
}

// VC-1: a frame, field or entry-point start code.
bool ScanVc1(const Payload& p) {
  if (p.n < 8) return false;
  const uint32_t end = p.n - 7;
  for (uint32_t i = NextZeroPair(p, 0, end); i < end;
       i = NextZeroPair(p, i + 1, end)) {
    if (p.s[i + 2] != 1) continue;
    const uint8_t code = p.s[i + 3];
    const uint8_t top = p.s[i + 4] >> 6;
    if (code >= 0x0D && code <= 0x0F && (top == 0 || top == 3)) return true;
  }
  return false;
}

}  // namespace

int32_t DetectKeyFrame(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < 4) return -1;
  const Payload p = SkipContainerPrefix(data, size);
  const bool found = ScanH264(p) || ScanH265(p) || ScanMpegPicture(p) ||
                     ScanH263(p) || ScanVc1(p);
  return found ? 1 : -1;
}

bool IsKeyFramePacket(const uint8_t* data, uint32_t size) {
  const int32_t answer = DetectKeyFrame(data, size);
  return answer == 1 || answer == -1;
}

}  // namespace tessor

// Damaged copies of a good media file, made the ways files get damaged in
// users' hands: cut short, cut down to the header, flipped bits, noise.
#ifndef TESSOR_DAMAGED_FILES_H
#define TESSOR_DAMAGED_FILES_H

#include <cstdint>
#include <string>

namespace tessor::testing {

enum class Damage {
  kZeroBytes,
  kHeaderOnly,       // everything before the first packet
  kCutInsideHeader,  // half of that
  kCutInTheMiddle,
  kOnePacketShort,  // up to the start of the last packet
  kBitFlips,        // spread over the middle half of the packet area
  kRandomBytes,     // no media at all
  kWrongExtension,  // the good bytes, under another container's extension
};

const char* DamageName(Damage damage);

// Byte positions of the first and the last packet FFmpeg reads from a file.
struct PacketArea {
  int64_t first = -1;
  int64_t last = -1;
};
bool FindPacketArea(const std::string& path, PacketArea& area);

std::string Damaged(const std::string& good, Damage damage,
                    const PacketArea& area);

// An AVI whose video stream header claims that every frame lasts 2^31 - 1
// seconds; false when the bytes hold no video stream header.
bool WithAbsurdAviFrameDuration(const std::string& avi, std::string& out);

}  // namespace tessor::testing

#endif

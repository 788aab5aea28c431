/*
 * Builds damaged copies of a good media file for tests. FindPacketArea uses FFmpeg to find the
 * byte range where the packets start, and Damaged cuts, flips or replaces the good bytes according
 * to a Damage value and that range. FindPacketArea has to run first, because the cuts and the bit
 * flips are placed from its result. WithAbsurdAviFrameDuration separately patches the video stream
 * header of an AVI.
 */
#include "damaged_files.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <random>

#include "ffmpeg_ptr.h"
#include "local_file.h"

namespace tessor::testing {

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::kZeroBytes:
      return "ZeroBytes";
    case Damage::kHeaderOnly:
      return "HeaderOnly";
    case Damage::kCutInsideHeader:
      return "CutInsideHeader";
    case Damage::kCutInTheMiddle:
      return "CutInTheMiddle";
    case Damage::kOnePacketShort:
      return "OnePacketShort";
    case Damage::kBitFlips:
      return "BitFlips";
    case Damage::kRandomBytes:
      return "RandomBytes";
    case Damage::kWrongExtension:
      return "WrongExtension";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "?";
}

bool FindPacketArea(const std::string& path, PacketArea& area) {
  AVFormatContext* raw = nullptr;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return false;
  // The context is owned from here, so each early return below closes the input.
  InputContextPtr context(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return false;
  PacketPtr packet(av_packet_alloc());
  area = PacketArea{};
  while (av_read_frame(raw, packet.get()) >= 0) {
    // Packets a parser put together carry no position.
    if (packet->pos >= 0) {
      // The first positioned packet sets first, and last keeps the largest position, because
      // packets need not arrive in file order.
      if (area.first < 0) area.first = packet->pos;
      area.last = std::max(area.last, packet->pos);
    }
    av_packet_unref(packet.get());
  }
  // Fails unless some bytes come before the first packet and the last packet starts after the
  // first.
  return area.first > 0 && area.last > area.first;
}

namespace {

std::string FlipBits(std::string bytes, const PacketArea& area) {
  // Flips one bit in each of a series of bytes from a quarter to three quarters into the packet
  // area, cycling through bits 0 to 7. For first 1000 and last 65000, span is 64000 and step is
  // 1000, so bytes 17000, 18000 and so on up to 48000 are touched, 32 in all.
  const int64_t span = area.last - area.first;
  const int64_t from = area.first + span / 4;
  const int64_t step = std::max<int64_t>(1, span / 64);
  int bit = 0;
  for (int64_t at = from; at < area.first + 3 * span / 4; at += step) {
    bytes[at] = static_cast<char>(bytes[at] ^ (1 << (bit++ % 8)));
  }
  return bytes;
}

std::string RandomBytes() {
  // The fixed seed makes every run produce the same 64 KiB of noise.
  std::mt19937 generator(8);
  std::string bytes(64 * 1024, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

}  // namespace

std::string Damaged(const std::string& good, Damage damage,
                    const PacketArea& area) {
  switch (damage) {
    case Damage::kZeroBytes:
      return {};
    case Damage::kHeaderOnly:
      return good.substr(0, area.first);
    case Damage::kCutInsideHeader:
      return good.substr(0, area.first / 2);
    case Damage::kCutInTheMiddle:
      return good.substr(0, good.size() / 2);
    case Damage::kOnePacketShort:
      // Stops just before the last packet's first byte, which drops that packet and everything
      // after it.
      return good.substr(0, area.last);
    case Damage::kBitFlips:
      return FlipBits(good, area);
    case Damage::kRandomBytes:
      return RandomBytes();
    case Damage::kWrongExtension:
      return good;
  }
  // Reached only for a value outside the enumerators, and the good bytes come back unchanged.
  return good;
}

bool WithAbsurdAviFrameDuration(const std::string& avi, std::string& out) {
  // strh, its size, then fccType; dwScale and dwRate follow 20 bytes into
  // the chunk's data, both little-endian: a frame lasts dwScale / dwRate s.
  constexpr size_t kScaleOffset = 8 + 20;
  // Visits each occurrence of the tag in turn, because the first one found may belong to a
  // non-video stream.
  for (size_t at = avi.find("strh"); at != std::string::npos;
       at = avi.find("strh", at + 1)) {
    // Eight bytes past the tag holds the stream type, and only the video one is patched.
    if (avi.compare(at + 8, 4, "vids") != 0) continue;
    // A video header too close to the end to hold both fields ends the search with false.
    if (at + kScaleOffset + 8 > avi.size()) return false;
    out = avi;
    // Eight bytes written over dwScale and then dwRate, least significant byte first.
    const char scaleAndRate[] = "\xff\xff\xff\x7f\x01\0\0\0";
    out.replace(at + kScaleOffset, 8, scaleAndRate, 8);
    return true;
  }
  return false;
}

}  // namespace tessor::testing

/*
 * Checks that a local file is a clean run of top-level boxes. BoxesFillFile starts at offset 0 and
 * steps by each size BoxSize reads until it lands exactly on the file's end. Each header is a
 * big-endian 32-bit size and a four-byte type, followed by a 64-bit size when the 32-bit one is 1.
 */
#include "mp4_box_walk.h"

#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
}

#include "ffmpeg_ptr.h"
#include "local_file.h"

namespace tessor {
namespace {

constexpr int64_t kHeaderBytes = 8;
constexpr int64_t kLargeHeaderBytes = 16;

bool IsPrintableType(uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (type >> shift) & 0xFF;
    // All four type bytes must be printable ASCII, so zero padding or coded data fails at once.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The size of the box at offset, its header included; 0 when the header is
// not that of a box.
int64_t BoxSize(AVIOContext& io, int64_t offset, int64_t fileSize) {
  if (fileSize - offset < kHeaderBytes ||
      avio_seek(&io, offset, SEEK_SET) != offset) {
    return 0;
  }
  const int64_t size32 = avio_rb32(&io);
  if (!IsPrintableType(avio_rl32(&io))) return 0;
  if (size32 == 0) return fileSize - offset;
  // A size of 2 to 7 cannot hold its own header, and 0 here would keep the walk from ever
  // advancing.
  if (size32 != 1) return size32 >= kHeaderBytes ? size32 : 0;
  if (fileSize - offset < kLargeHeaderBytes) return 0;
  const uint64_t size64 = avio_rb64(&io);
  return size64 >= static_cast<uint64_t>(kLargeHeaderBytes) &&
                 size64 <= static_cast<uint64_t>(INT64_MAX)
             ? static_cast<int64_t>(size64)
             : 0;
}

bool BoxesFillFile(AVIOContext& io) {
  const int64_t fileSize = avio_size(&io);
  if (fileSize <= 0) return false;
  int64_t offset = 0;
  while (offset < fileSize) {
    const int64_t size = BoxSize(io, offset, fileSize);
    // For a 100-byte file, boxes of 32 and 68 bytes go 0, 32, 100 and pass; a second box claiming
    // 70 bytes overruns the 68 left and fails.
    if (size == 0 || size > fileSize - offset || io.error != 0) return false;
    offset += size;
  }
  return true;
}

}  // namespace

bool TopLevelBoxesFillFile(const std::string& path) {
  AVIOContext* raw = nullptr;
  if (OpenLocalReader(&raw, path) < 0) return false;
  const IoContextPtr io(raw);
  return BoxesFillFile(*raw);
}

}  // namespace tessor

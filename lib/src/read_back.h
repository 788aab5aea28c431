// The safety net of every run: the finished output, demuxed again without
// parsers and without decoding, must hold for every video and audio stream
// the packets the packet loop wrote, with their sizes and their payload
// bytes in order, and every attachment with its bytes, file name and MIME
// type. A muxer that rewrote, merged or dropped enciphered
// payloads shows here, whichever codec or container it was.
#ifndef TESSOR_READ_BACK_H
#define TESSOR_READ_BACK_H

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
}

#include "chapter_marks.h"
#include "payload_digest.h"

struct AVFormatContext;

namespace tessor {

// One stream's packets, as the output's reader should give them back.
struct StreamTally {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int64_t packets = 0;
  int64_t bytes = 0;
  uint64_t sizes = 0;  // digest of the packet sizes in order
  PayloadDigest payload;
  std::string label;  // an attachment's file name and MIME type

  void Add(const uint8_t* data, int size);
};

// What a run wrote into its output.
struct OutputTally {
  std::string muxer;  // its reader reads the output back
  std::vector<StreamTally> streams;
};

// One empty tally per stream of the output (none without an output), of
// that stream's type and codec; an attachment, which has no packets, counts
// its file as one.
OutputTally EmptyTally(const AVFormatContext* output);

// What a file's reader gave back: its streams' tallies, whether it keeps
// packet boundaries, and its chapters, which the coverage check compares
// with the source's.
struct FileTally {
  std::vector<StreamTally> streams;
  bool keepsBoundaries = true;
  std::vector<ChapterMark> chapters;
};

// The file at path (UTF-8) as the reader of muxer gives it back (any reader
// that takes it for an unknown muxer). An FFmpeg error code when it cannot
// be opened or read to its end, else 0.
int TallyFile(const std::string& path, const std::string& muxer,
              FileTally& tally);

// Empty when what was read agrees with what was written; else the text that
// names the first stream that differs and what differs.
std::u16string TallyMismatch(const std::vector<StreamTally>& written,
                             const std::vector<StreamTally>& read,
                             bool keepsBoundaries);

// The run's verdict on the file at path: empty when it reads back as
// written, else the failure text. chapters gets the chapters its reader
// gave.
std::u16string ReadBackFailure(const std::string& path,
                               const OutputTally& written,
                               std::vector<ChapterMark>& chapters);

}  // namespace tessor

#endif

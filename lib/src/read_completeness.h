// Whether the packet loop read its input whole. A reader that meets damage
// in the middle of a file skips to where it can read again, or takes the
// damage for the end of the file, and still ends with the end of the input:
// the copy then lacks packets that the source holds, and the source must not
// be deleted. What such a read leaves behind: packets flagged corrupt, a
// stream whose timestamps jump further than its packets' durations explain,
// a container index that names times the read never reached, and for the
// MP4 family, top-level boxes that do not fill the file.
#ifndef TESSOR_READ_COMPLETENESS_H
#define TESSOR_READ_COMPLETENESS_H

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

namespace tessor {

class ReadCompleteness {
 public:
  // Before the first read: the MP4 family's boxes are walked in the file
  // the reader is about to read.
  explicit ReadCompleteness(const AVFormatContext& input);

  // Every packet as the reader gave it, before anything changed it.
  void Note(const AVFormatContext& input, const AVPacket& packet);

  // After the reader's end of input: false when anything shows that it
  // stopped before the file's end or skipped a region.
  bool Whole(const AVFormatContext& input) const;

 private:
  struct Track {
    int64_t packets = 0;
    int64_t latest = INT64_MIN;    // the latest time read, pts or dts
    int64_t expected = INT64_MIN;  // where the next packet should start
    bool gap = false;
  };

  bool StreamsWhole(const AVFormatContext& input) const;

  bool discontinuous_;
  bool boxesFillFile_ = true;
  std::vector<Track> tracks_;
  bool corrupt_ = false;
};

}  // namespace tessor

#endif

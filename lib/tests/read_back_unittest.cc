// The read-back before a source is deleted: a finished output is compared
// with what the packet loop wrote, stream by stream.
#include "read_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "processor_test_peer.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

class ReadBackTest : public ScratchDir {
 protected:
  // Encrypts a one-second sample of the extension, made by ffmpeg with the
  // arguments when there are any; keeps the final output's path and the
  // loop's tallies.
  void Encrypt(const std::string& extension,
               const std::string& arguments = "") {
    const std::string input = Path("clip" + extension);
    ASSERT_TRUE(arguments.empty() ? MakeSample(input, 1.0)
                                  : RunFfmpeg(arguments, input));
    const std::string outputDir = Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(outputDir));
    CVideoProcessor processor;
    const tagEncryptParams params = EncryptRequest(input, outputDir, "读回");
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0);
    output_ = Utf8(ProcessorTestPeer::Record(processor).finalOutputPath);
    written_ = ProcessorTestPeer::Record(processor).written;
    ASSERT_GE(written_.size(), 2u);
  }

  std::string output_;
  std::vector<StreamTally> written_;
};

TEST_F(ReadBackTest, AFinishedOutputReadsBackAsWritten) {
  Encrypt(".mkv");
  EXPECT_EQ(written_[0].type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(written_[0].packets, 25);
  EXPECT_EQ(written_[1].type, AVMEDIA_TYPE_AUDIO);
  EXPECT_GT(written_[1].bytes, 0);
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, written_));
  // Readers may number the streams otherwise than the muxer did.
  std::reverse(written_.begin(), written_.end());
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, written_));
}

TEST_F(ReadBackTest, AnyPacketOrByteOrStreamMoreOrLessIsSeen) {
  Encrypt(".mkv");
  for (size_t s = 0; s < written_.size(); ++s) {
    SCOPED_TRACE(s);
    for (const int64_t change : {-1, 1}) {
      std::vector<StreamTally> tallies = written_;
      tallies[s].packets += change;
      EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
      tallies = written_;
      tallies[s].bytes += change;
      EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
    }
    std::vector<StreamTally> tallies = written_;
    tallies[s].type = AVMEDIA_TYPE_SUBTITLE;
    EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
  }
  std::vector<StreamTally> tallies = written_;
  tallies.push_back({AVMEDIA_TYPE_AUDIO, 1, 10});
  EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
  tallies = written_;
  tallies.pop_back();
  EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
  // A stream the loop wrote nothing into leaves no trace to compare.
  tallies = written_;
  tallies.push_back({AVMEDIA_TYPE_SUBTITLE, 0, 0});
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, tallies));
}

// Subtitles pass unchanged and muxers add to them; a data stream in the
// output is the muxer's own. Neither keeps a source.
TEST_F(ReadBackTest, SubtitlesAndTheMuxersOwnStreamsAreNotCompared) {
  WriteFile(Path("subs.srt"),
            "1\n00:00:00,000 --> 00:00:00,300\nfirst\n\n"
            "2\n00:00:00,700 --> 00:00:01,000\nsecond\n");
  Encrypt(".mp4",
          "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
          "-f lavfi -i sine=duration=1 -i '" +
              Path("subs.srt") + "' -c:s mov_text -timecode 01:00:00:00");
  ASSERT_EQ(written_.size(), 3u);
  EXPECT_EQ(written_[2].type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, written_));
  std::vector<StreamTally> tallies = written_;
  tallies[2].packets += 1;
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, tallies));
}

TEST_F(ReadBackTest, AProgramStreamIsComparedByItsBytes) {
  Encrypt(".mpg");
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, written_));
  std::vector<StreamTally> tallies = written_;
  tallies[0].packets += 1;
  EXPECT_TRUE(OutputReadsBackAsWritten(output_, tallies));
  tallies[0].bytes += 1;
  EXPECT_FALSE(OutputReadsBackAsWritten(output_, tallies));
}

TEST_F(ReadBackTest, ACutOrMissingOutputFails) {
  Encrypt(".mp4");
  const std::filesystem::path output = std::filesystem::u8path(output_);
  std::filesystem::resize_file(output,
                               std::filesystem::file_size(output) - 1000);
  EXPECT_FALSE(OutputReadsBackAsWritten(output_, written_));
  EXPECT_FALSE(OutputReadsBackAsWritten(Path("none.mp4"), written_));
}

}  // namespace
}  // namespace tessor::testing

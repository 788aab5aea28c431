// The read-back of every finished output: what the packet loop wrote is
// compared with what the output's reader gives back, stream by stream.
#include "read_back.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "processor_test_peer.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

// Builds the tally a stream would hold after each packet was passed to Add in turn, so cases can
// state packets as plain strings.
StreamTally Tally(AVMediaType type, AVCodecID codec,
                  const std::vector<std::string>& packets) {
  StreamTally tally;
  tally.type = type;
  tally.codec = codec;
  for (const std::string& packet : packets) {
    tally.Add(reinterpret_cast<const uint8_t*>(packet.data()),
              static_cast<int>(packet.size()));
  }
  return tally;
}

// The fixed codecs give the names mpeg4 and aac that the expected messages show in brackets.
StreamTally Video(const std::vector<std::string>& packets) {
  return Tally(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4, packets);
}
StreamTally Audio(const std::vector<std::string>& packets) {
  return Tally(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, packets);
}
StreamTally Subtitle(const std::vector<std::string>& packets) {
  return Tally(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT, packets);
}
// A program stream's reader tells kinds by probing enciphered bytes.
StreamTally Probed(const std::vector<std::string>& packets) {
  return Tally(AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE, packets);
}

// Each case reads back a different list against the same written video and audio; an empty text
// means agreement, otherwise the first differing stream is named with its kind, index and codec.
// Read streams pair regardless of their order, a packet count difference is reported before a byte
// count one, and equal sizes give one text for changed bytes and another for moved packet
// boundaries.
TEST(TallyMismatchTest, NamesTheFirstStreamThatDiffersAndWhat) {
  const std::vector<StreamTally> written = {Video({"abc", "defg"}),
                                            Audio({"xy", "z"})};
  const struct {
    const char* name;
    std::vector<StreamTally> read;
    const char* text;  // empty: they agree
  } cases[] = {
      {"the same", {Video({"abc", "defg"}), Audio({"xy", "z"})}, ""},
      {"streams numbered otherwise",
       {Audio({"xy", "z"}), Video({"abc", "defg"})},
       ""},
      {"a lost packet",
       {Video({"abc"}), Audio({"xy", "z"})},
       "视频流 0 (mpeg4) 写入 2 个数据包，读回 1 个"},
      {"an extra packet",
       {Video({"abc", "defg"}), Audio({"xy", "z", ""})},
       "音频流 1 (aac) 写入 2 个数据包，读回 3 个"},
      {"a lost byte",
       {Video({"abc", "def"}), Audio({"xy", "z"})},
       "视频流 0 (mpeg4) 写入 7 字节，读回 6 字节"},
      {"a changed byte, sizes kept",
       {Video({"abc", "dXfg"}), Audio({"xy", "z"})},
       "视频流 0 (mpeg4) 读回的数据与写入的不同（大小相同）"},
      {"bytes moved between packets",
       {Video({"abcd", "efg"}), Audio({"xy", "z"})},
       "视频流 0 (mpeg4) 读回的数据包边界与写入的不同"},
      {"packets moved between streams",
       {Audio({"abc", "defg"}), Video({"xy", "z"})},
       "视频流 0 (mpeg4) 写入 7 字节，读回 3 字节"},
      {"a missing stream", {Video({"abc", "defg"})}, "音频流 1 (aac) 未能读回"},
      {"a stream never written",
       {Video({"abc", "defg"}), Audio({"xy", "z"}), Audio({"q"})},
       "读回了未写入的音频流 2 (aac)"},
      {"a cut file", {}, "视频流 0 (mpeg4) 未能读回"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These cases pass true; the program-stream test below passes false, where only each stream's
    // bytes count.
    EXPECT_EQ(Utf8(TallyMismatch(written, c.read, true)), c.text);
  }
}

// Subtitles pass unchanged and muxers add to them; streams the loop wrote
// nothing into leave no trace in a headerless container.
TEST(TallyMismatchTest, OnlyVideoAndAudioWithPacketsAreCompared) {
  // The subtitle gains an empty packet on reading and the audio stream, written without packets,
  // is absent; both reads still agree.
  const std::vector<StreamTally> written = {Video({"abc"}), Subtitle({"s"}),
                                            Audio({})};
  EXPECT_EQ(Utf8(TallyMismatch(written, {Video({"abc"}), Subtitle({"s", ""})},
                               true)),
            "");
  EXPECT_EQ(Utf8(TallyMismatch(written, {Video({"abc"})}, true)), "");
}

// The label holds the attachment's name and its media type on two lines; the cases show a changed
// label and changed bytes are reported differently.
StreamTally Font(const std::string& bytes, const std::string& label) {
  StreamTally tally = Tally(AVMEDIA_TYPE_ATTACHMENT, AV_CODEC_ID_TTF, {bytes});
  tally.label = label;
  return tally;
}

// The source may be deleted on the strength of a carried attachment.
TEST(TallyMismatchTest, AttachmentsKeepTheirBytesNameAndType) {
  const std::vector<StreamTally> written = {Video({"abc"}),
                                            Font("glyphs", "a.ttf\nfont/ttf")};
  const struct {
    const char* name;
    std::vector<StreamTally> read;
    const char* text;  // empty: they agree
  } cases[] = {
      {"the same", {Video({"abc"}), Font("glyphs", "a.ttf\nfont/ttf")}, ""},
      {"a changed byte",
       {Video({"abc"}), Font("glyphX", "a.ttf\nfont/ttf")},
       "附件流 1 (ttf) 读回的数据与写入的不同（大小相同）"},
      {"another name",
       {Video({"abc"}), Font("glyphs", "b.ttf\nfont/ttf")},
       "附件流 1 (ttf) 读回的附件名称或类型与写入的不同"},
      {"lost", {Video({"abc"})}, "附件流 1 (ttf) 未能读回"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8(TallyMismatch(written, c.read, true)), c.text);
  }
}

// A program stream is cut into packs and its streams' kinds are guessed:
// only each stream's bytes in order count.
TEST(TallyMismatchTest, AProgramStreamIsComparedByItsBytes) {
  const std::vector<StreamTally> written = {Video({"abc", "defg"}),
                                            Audio({"xy", "z"})};
  // Written video is abcdefg and audio xyz; this read agrees although both are split into other
  // packets and come in the other order, the next changes one video byte and the last drops an
  // audio byte.
  EXPECT_EQ(Utf8(TallyMismatch(written,
                               {Probed({"xyz"}), Probed({"a", "bcdef", "g"})},
                               false)),
            "");
  EXPECT_EQ(Utf8(TallyMismatch(written, {Probed({"abcdeXg"}), Probed({"xyz"})},
                               false)),
            "视频流 0 (mpeg4) 读回的数据与写入的不同（大小相同）");
  EXPECT_EQ(Utf8(TallyMismatch(written, {Probed({"abcdefg"}), Probed({"xy"})},
                               false)),
            "音频流 1 (aac) 写入 3 字节，读回 2 字节");
}

// A digest fed in pieces must equal the digest of the whole, including past a 5000-byte run, and
// must change when bytes are reordered; a copy made midway carries the state and then continues
// apart from its source.
TEST(PayloadDigestTest, DependsOnTheBytesInOrderNotOnThePieces) {
  const auto digest = [](const std::vector<std::string>& pieces) {
    PayloadDigest d;
    for (const std::string& piece : pieces) {
      d.Add(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
    }
    return d.Value();
  };
  const std::string long_bytes(5000, 'x');
  EXPECT_EQ(digest({"ab", "cd"}), digest({"abcd"}));
  EXPECT_EQ(digest({long_bytes, "y"}), digest({long_bytes + "y"}));
  EXPECT_NE(digest({"abcd"}), digest({"abdc"}));
  EXPECT_NE(digest({long_bytes + "y"}), digest({"y" + long_bytes}));
  PayloadDigest copied;
  copied.Add(reinterpret_cast<const uint8_t*>("ab"), 2);
  PayloadDigest copy = copied;
  copy.Add(reinterpret_cast<const uint8_t*>("cd"), 2);
  EXPECT_EQ(copy.Value(), digest({"abcd"}));
  EXPECT_EQ(copied.Value(), digest({"ab"}));
}

// The AVX2 kernel must give the portable kernel's digests, whatever the
// pieces' sizes and their alignment.
TEST(PayloadDigestTest, Avx2KernelGivesThePortableDigests) {
  const Xxh3Update avx2 = Avx2Xxh3Update();
  // A null kernel means the processor lacks AVX2, and the test is skipped rather than failed.
  if (avx2 == nullptr) GTEST_SKIP() << "this processor has no AVX2";
  std::vector<uint8_t> bytes(300001);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A pattern computed from each index, so the input is not a run of equal bytes.
    bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  }
  const auto digest = [&](Xxh3Update update, const std::vector<size_t>& cuts) {
    PayloadDigest d(update);
    size_t at = 1;  // an unaligned start
    for (const size_t cut : cuts) {
      d.Add(bytes.data() + at, cut);
      at += cut;
    }
    return d.Value();
  };
  // Piece sizes sit around 64, 240 and 1024 bytes; the single 300000-byte piece, starting at
  // offset 1, ends at the vector's last byte.
  const std::vector<std::vector<size_t>> cutsTable = {
      {1}, {63, 1, 64}, {240, 241}, {1024, 1023, 65}, {300000}};
  for (const std::vector<size_t>& cuts : cutsTable) {
    EXPECT_EQ(digest(avx2, cuts), digest(PortableXxh3Update(), cuts));
  }
}

// Holds one encryption's final output path and written tallies, which tests hand back to
// ReadBackFailure unchanged or after altering them.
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
    // create_directory must return true, so Encrypt can run only once per test before out exists.
    ASSERT_TRUE(std::filesystem::create_directory(outputDir));
    CVideoProcessor processor;
    const tagEncryptParams params = EncryptRequest(input, outputDir, "读回");
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0)
        << Utf8(processor.GetLastError());
    // Both are copied from the record while the processor still lives; it is destroyed when
    // Encrypt returns.
    output_ = Utf8(ProcessorTestPeer::Record(processor).finalOutputPath);
    written_ = ProcessorTestPeer::Record(processor).written;
    // At least two streams are required since the tests index the first two.
    ASSERT_GE(written_.streams.size(), 2u);
  }

  // The read-back's verdict on the file at path against written_.
  std::string Failure(const std::string& path) const {
    // An empty list is passed in; the tests never look at it afterwards.
    std::vector<ChapterMark> chapters;
    return Utf8(ReadBackFailure(path, written_, chapters));
  }

  std::string output_;
  OutputTally written_;
};

TEST_F(ReadBackTest, AFinishedOutputReadsBackAsWritten) {
  Encrypt(".mkv");
  EXPECT_EQ(written_.muxer, "matroska");
  EXPECT_EQ(written_.streams[0].type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(written_.streams[0].packets, 25);
  EXPECT_EQ(written_.streams[1].type, AVMEDIA_TYPE_AUDIO);
  EXPECT_GT(written_.streams[1].bytes, 0);
  EXPECT_EQ(Failure(output_), "");
  // A muxer without a reader of its name is read by the probed one.
  written_.muxer = "no such muxer";
  EXPECT_EQ(Failure(output_), "");
}

TEST_F(ReadBackTest, AChangedCutOrMissingOutputFails) {
  Encrypt(".mp4");
  const std::string changed = Path("changed.mp4");
  // A copy, so output_ keeps its bytes until the cut check below shortens it.
  WriteFile(changed, ReadFile(output_));
  ASSERT_TRUE(ChangeOnePayloadByte(changed));
  EXPECT_EQ(Failure(changed),
            "输出文件回读与写入的不一致: 视频流 0 (h264) "
            "读回的数据与写入的不同（大小相同），已删除输出文件，保留源文件");

  const std::filesystem::path output = std::filesystem::u8path(output_);
  // Dropping the last 1000 bytes cuts the output; rfind from position 0 returning 0 checks only
  // that the text begins with the read-back prefix.
  std::filesystem::resize_file(output,
                               std::filesystem::file_size(output) - 1000);
  const std::string cut = Failure(output_);
  EXPECT_EQ(cut.rfind("输出文件回读", 0), 0u) << cut;

  // A path that does not exist gives the failure prefix followed by a bracketed reason.
  const std::string missing = Failure(Path("none.mp4"));
  EXPECT_EQ(missing.rfind("输出文件回读失败 (", 0), 0u) << missing;
}

TEST_F(ReadBackTest, SubtitlesAndTheMuxersOwnStreamsAreNotCompared) {
  WriteFile(Path("subs.srt"),
            "1\n00:00:00,000 --> 00:00:00,300\nfirst\n\n"
            "2\n00:00:00,700 --> 00:00:01,000\nsecond\n");
  // Adds a mov_text subtitle from the SRT file and a timecode, and still expects an empty verdict.
  Encrypt(".mp4",
          "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
          "-f lavfi -i sine=duration=1 -i '" +
              Path("subs.srt") + "' -c:s mov_text -timecode 01:00:00:00");
  ASSERT_EQ(written_.streams.size(), 3u);
  EXPECT_EQ(written_.streams[2].type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(Failure(output_), "");
}

TEST_F(ReadBackTest, AProgramStreamIsReadBackByItsBytes) {
  Encrypt(".mpg");
  EXPECT_EQ(Failure(output_), "");
  // One extra written byte must make the same output fail, so the byte comparison still catches a
  // difference in a program stream.
  written_.streams[0].Add(reinterpret_cast<const uint8_t*>("x"), 1);
  EXPECT_NE(Failure(output_), "");
}

// The Matroska muxer strips each WavPack block header and its reader makes
// one again with bytes the partial scramble had changed: an output that does
// not decipher back must never count as a success, nor cost the source.
TEST_F(ReadBackTest, WavPackInMatroskaNeverSucceeds) {
  const std::string input = Path("clip.mkv");
  ASSERT_TRUE(
      RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                "-f lavfi -i sine=duration=1 -c:v mpeg4 -c:a wavpack -ac 2",
                input));
  const std::string original = ReadFile(input);
  // Each pass keeps or deletes the source; both must fail with one of the two accepted codes,
  // leave the source byte for byte as it was, and leave their output directory empty.
  for (const bool deleteSource : {false, true}) {
    SCOPED_TRACE(deleteSource);
    const std::string outputDir = Path(deleteSource ? "deleting" : "keeping");
    // A directory per pass, so the emptiness check sees only that pass's files.
    ASSERT_TRUE(std::filesystem::create_directory(outputDir));
    CVideoProcessor processor;
    const tagEncryptParams params =
        EncryptRequest(input, outputDir, "读回", deleteSource);
    const int code = processor.EncryptVideoFile(&params);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(code == 9 || code == 11)
        << code << " " << Utf8(processor.GetLastError());
    EXPECT_EQ(ReadFile(input), original);
    EXPECT_EQ(DirectoryEntries(outputDir), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tessor::testing

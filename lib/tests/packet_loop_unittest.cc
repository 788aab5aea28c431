// The packet loop: what each packet becomes, the timestamps it is written
// with, and the progress it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "extension_tables.h"
#include "ffmpeg_ptr.h"
#include "processor_test_peer.h"
#include "progress_percent.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

using Peer = ProcessorTestPeer;
// The processor's private record, named through the peer.
using Record = std::remove_reference_t<decltype(Peer::Record(
    std::declval<CVideoProcessor&>()))>;
// The same password keys the fixture's cipher and the reference cipher in Enciphered, so a payload
// the processor enciphers can be compared byte for byte with an independently enciphered copy.
constexpr char kPassword[] = "loop";

using Report = ProgressReport;

// Builds a packet whose payload is a refcounted copy of bytes from av_new_packet. With empty bytes
// no buffer is allocated, so data stays null and size stays zero, which the empty-payload checks
// rely on.
PacketPtr PacketOf(const std::string& bytes, int streamIndex) {
  PacketPtr packet(av_packet_alloc());
  if (!bytes.empty()) {
    av_new_packet(packet.get(), static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), packet->data);
  }
  packet->stream_index = streamIndex;
  return packet;
}

std::string PayloadOf(const AVPacket& packet) {
  return std::string(reinterpret_cast<const char*>(packet.data), packet.size);
}

// Reference result: a separate cipher with the same password enciphers a copy of bytes from the
// given offset. An offset of 0 covers the whole payload, and 20 leaves the first 20 bytes as they
// were.
std::string Enciphered(const std::string& bytes, uint32_t offset) {
  CVideoAESCommon cipher;
  cipher.InitializeEncryption(kPassword);
  std::string out = bytes;
  cipher.EncryptPacketData(reinterpret_cast<uint8_t*>(out.data()),
                           static_cast<uint32_t>(out.size()), offset);
  return out;
}

// Each byte is i*7+3 wrapped to a char (3, 10, 17, …), so a changed byte at any position shows,
// and the pattern does not repeat within 36 bytes.
std::string Sample(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// Every test in this fixture treats stream 0 as video and stream 1 as audio, with a keyed cipher
// in the processor's record. Any other stream index is neither.
class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Impl().videoStreamIndex = 0;
    Impl().audioStreamIndex = 1;
    ASSERT_TRUE(Impl().cipher->InitializeEncryption(kPassword));
  }
  Record& Impl() { return Peer::Record(processor_); }

  CVideoProcessor processor_;
};

struct VideoCase {
  int type;
  size_t size;
  bool accepted;
  int expectedOffset;  // -1: the payload stays as it was
};

TEST_F(PacketTest, VideoPayloadByType) {
  // Reading the rows: after-header and key-frames-only leave a 20-byte payload unchanged and
  // encipher 21 bytes or more from offset 20. Type 3 and an empty payload are refused.
  const VideoCase cases[] = {
      {EncryptWholePacket, 30, true, 0},
      {EncryptAfterHeader, 20, true, -1},
      {EncryptAfterHeader, 21, true, 20},
      {EncryptAfterHeader, 500, true, 20},
      {EncryptKeyFramesOnly, 20, true, -1},
      {EncryptKeyFramesOnly, 21, true, 20},
      {EncryptKeyFramesOnly, 500, true, 20},
      {3, 500, false, -1},
      {EncryptAfterHeader, 0, false, -1},
  };
  for (const VideoCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", " +
                 std::to_string(c.size) + " bytes");
    Impl().videoEncryptType = c.type;
    const std::string input = Sample(c.size);
    PacketPtr packet = PacketOf(input, 0);
    EXPECT_EQ(Peer::ProcessPacket(processor_, packet.get(), true), c.accepted);
    // A refused packet's payload is not compared; only the return value is checked.
    if (!c.accepted) continue;
    EXPECT_EQ(PayloadOf(*packet), c.expectedOffset < 0
                                      ? input
                                      : Enciphered(input, c.expectedOffset));
  }
}

TEST_F(PacketTest, VideoWithoutKeyIsRefused) {
  // InitializeEncryption is never called on this processor, so there is no key and the video path
  // must return false.
  CVideoProcessor unkeyed;
  Peer::Record(unkeyed).videoStreamIndex = 0;
  PacketPtr packet = PacketOf(Sample(64), 0);
  EXPECT_FALSE(Peer::ProcessVideoPacket(unkeyed, packet.get(), true));
}

TEST_F(PacketTest, AudioIsScrambledAndOtherStreamsPass) {
  Impl().audioEncryptType = ScrambleWholePacket;
  const std::string input = Sample(100);
  PacketPtr audio = PacketOf(input, 1);
  ASSERT_TRUE(Peer::ProcessPacket(processor_, audio.get(), true));
  std::string expected = input;
  // The expected bytes come from a fresh, never-keyed object, so this scramble does not depend on
  // the password.
  CVideoAESCommon().ScrambleAudioData(reinterpret_cast<uint8_t*>(&expected[0]),
                                      100, ScrambleWholePacket);
  EXPECT_EQ(PayloadOf(*audio), expected);

  // Index 2 is neither the video nor the audio stream, so it is accepted with its payload
  // unchanged.
  PacketPtr other = PacketOf(input, 2);
  EXPECT_TRUE(Peer::ProcessPacket(processor_, other.get(), true));
  EXPECT_EQ(PayloadOf(*other), input);

  // An empty packet is refused on the audio stream but accepted on a pass-through stream. A null
  // packet is refused.
  PacketPtr emptyAudio = PacketOf("", 1);
  EXPECT_FALSE(Peer::ProcessPacket(processor_, emptyAudio.get(), true));
  PacketPtr emptyOther = PacketOf("", 2);
  EXPECT_TRUE(Peer::ProcessPacket(processor_, emptyOther.get(), true));
  EXPECT_FALSE(Peer::ProcessPacket(processor_, nullptr, true));
}

// Another reference to the same buffer must not see the change.
TEST_F(PacketTest, SharedPayloadIsCopiedBeforeItChanges) {
  Impl().videoEncryptType = EncryptWholePacket;
  const std::string input = Sample(64);
  // The check runs on both the video path and the audio path.
  for (int stream : {0, 1}) {
    PacketPtr packet = PacketOf(input, stream);
    PacketPtr other(av_packet_alloc());
    // other now shares packet's buffer. If the processor changed the payload in place without
    // first making it writable, other would see the change too.
    ASSERT_EQ(av_packet_ref(other.get(), packet.get()), 0);
    ASSERT_TRUE(Peer::ProcessPacket(processor_, packet.get(), true));
    EXPECT_NE(PayloadOf(*packet), input);
    EXPECT_EQ(PayloadOf(*other), input);
  }
}

TEST(PacketTimestamps, RescaledIntoTheOutputStream) {
  CVideoProcessor processor;
  auto& d = Peer::Record(processor);
  d.inputCtx = avformat_alloc_context();
  avformat_new_stream(d.inputCtx, nullptr);
  avformat_new_stream(d.inputCtx, nullptr)->time_base = {1, 90000};
  ASSERT_GE(avformat_alloc_output_context2(&d.outputCtx, nullptr, "matroska",
                                           nullptr),
            0);
  avformat_new_stream(d.outputCtx, nullptr)->time_base = {1, 1000};
  // Input stream 0 has no output stream (-1), and input stream 1 is written as output stream 0.
  d.streamMap = {-1, 0};

  // Rescaled from 1/90000 to 1/1000 with rounding to nearest and halves away from zero: 45 → 0.5
  // ms → 1; 44 → 0; 90 → 1; -45 → -1; 900000 → 10000. The no-timestamp value passes through, and
  // the negative duration -5 is left as it was.
  const int64_t cases[][6] = {
      // pts, dts, duration in; pts, dts, duration out
      {45, 44, 90, 1, 0, 1},
      {AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0},
      {-45, 900000, -5, -1, 10000, -5},
  };
  for (const auto& c : cases) {
    PacketPtr packet = PacketOf("x", 1);
    packet->pts = c[0];
    packet->dts = c[1];
    packet->duration = c[2];
    packet->pos = 1234;
    Peer::FixStreamTimestamps(processor, packet.get());
    EXPECT_EQ(packet->pts, c[3]);
    EXPECT_EQ(packet->dts, c[4]);
    EXPECT_EQ(packet->duration, c[5]);
    EXPECT_EQ(packet->stream_index, 0);
    EXPECT_EQ(packet->pos, -1);
  }

  // A stream that is not copied is left alone.
  PacketPtr dropped = PacketOf("x", 0);
  dropped->pts = 45;
  // Input stream 0 maps to -1, so pts and stream_index keep their input values.
  Peer::FixStreamTimestamps(processor, dropped.get());
  EXPECT_EQ(dropped->pts, 45);
  EXPECT_EQ(dropped->stream_index, 0);
}

TEST(PacketProgress, WholePercentOfTheFileSize) {
  // Percent is truncated: 9 of 1000 is 0 and 15 of 1000 is 1. It is capped at 100 (2000 of 1000).
  // The last row needs 64-bit arithmetic, because 5000000000 × 100 does not fit in 32 bits.
  const int64_t cases[][3] = {
      {5, 1000, 0},    {9, 1000, 0},
      {10, 1000, 1},   {15, 1000, 1},
      {1000, 1000, 100}, {2000, 1000, 100},
      {5000000000, 10000000000, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholePercent(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
  }
}

class PacketLoopTest : public ScratchDir {
 protected:
  // A MOV with video, audio and a timecode data track, opened and with its
  // output header written, as the run leaves it before the loop.
  void Prepare(int64_t fileSize) {
    const std::string input = Path("in.mov");
    ASSERT_TRUE(RunFfmpeg(
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
        "-f lavfi -i sine=duration=1 -timecode 01:00:00:00",
        input));
    ASSERT_EQ(Peer::OpenInputFile(processor_, input.c_str()), 0);
    ASSERT_EQ(Peer::CreateOutputFile(processor_, Path("out.mkv").c_str(),
                                     nullptr),
              0);
    ASSERT_GE(avformat_write_header(Impl().outputCtx, nullptr), 0);
    ASSERT_TRUE(Impl().cipher->InitializeEncryption(kPassword));
    // A negative fileSize means the real size of the input file. Any other value, such as the 0
    // used for an unknown size, is taken as given.
    Impl().inputFileSize = fileSize < 0 ? ReadFile(input).size() : fileSize;
    // Every progress call is appended to reports_, in order.
    processor_.SetProgressCallback(CollectProgress, &reports_);
  }
  Record& Impl() { return Peer::Record(processor_); }

  // Payload bytes of the streams the output carries, read independently.
  int64_t CopiedPayloadBytes() {
    AVFormatContext* raw = nullptr;
    EXPECT_EQ(avformat_open_input(&raw, Path("in.mov").c_str(), nullptr,
                                  nullptr),
              0);
    InputContextPtr input(raw);
    avformat_find_stream_info(raw, nullptr);
    PacketPtr packet(av_packet_alloc());
    int64_t bytes = 0;
    while (av_read_frame(raw, packet.get()) >= 0) {
      // Data streams are skipped, matching the -1 the stream map gives the timecode track, so the
      // sum covers only the payloads that are written.
      if (raw->streams[packet->stream_index]->codecpar->codec_type !=
          AVMEDIA_TYPE_DATA) {
        bytes += packet->size;
      }
      av_packet_unref(packet.get());
    }
    return bytes;
  }

  CVideoProcessor processor_;
  std::vector<Report> reports_;
};

TEST_F(PacketLoopTest, CountsCopiedPayloadsAndReportsEachNewPercent) {
  Prepare(-1);
  // Video and audio are copied; input stream 2, the timecode track, has no output stream.
  EXPECT_EQ(Impl().streamMap, (std::vector<int>{0, 1, -1}));
  ASSERT_EQ(Peer::ProcessPacketsWithErrorHandling(processor_, true), 0);
  EXPECT_EQ(Impl().bytesProcessed, CopiedPayloadBytes());

  // The first report is the start, with current 0. Every later one has total 100 and a current
  // strictly above the one before it, so each percent is reported at most once.
  ASSERT_GE(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].current, 0u);
  EXPECT_EQ(reports_[0].message, "开始加密视频文件...");
  for (size_t i = 1; i < reports_.size(); ++i) {
    EXPECT_EQ(reports_[i].total, 100u);
    EXPECT_EQ(reports_[i].message, "正在加密...");
    if (i > 1) EXPECT_GT(reports_[i].current, reports_[i - 1].current);
  }
  EXPECT_LE(reports_.back().current, 100u);
}

// The timecode track has no output stream; a stream the reader made after
// the map has no entry in it.
TEST_F(PacketLoopTest, CountsThePacketsOfStreamsWithoutAnOutputStream) {
  Prepare(-1);
  // Only input stream 0 keeps a map entry. The skipped counts are kept per input stream: none for
  // the video, every audio packet (more than 10), and the timecode track's single packet.
  Impl().streamMap.resize(1);
  ASSERT_EQ(Peer::ProcessPacketsWithErrorHandling(processor_, true), 0);
  ASSERT_EQ(Impl().unwrittenPackets.size(), 3u);
  EXPECT_EQ(Impl().unwrittenPackets[0], 0);
  EXPECT_GT(Impl().unwrittenPackets[1], 10);
  EXPECT_EQ(Impl().unwrittenPackets[2], 1);
}

TEST_F(PacketLoopTest, UnknownSizeReportsOnlyTheStart) {
  // With a size of 0 no percent can be derived, so only the start report arrives. It still carries
  // a total of 100.
  Prepare(0);
  ASSERT_EQ(Peer::ProcessPacketsWithErrorHandling(processor_, true), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].total, 100u);
}

TEST_F(PacketLoopTest, ARefusedPacketEndsTheLoop) {
  Prepare(-1);
  // Type 3 is refused, as in VideoPayloadByType. The first refused packet makes the loop return 11
  // and sets the last error.
  Impl().videoEncryptType = 3;
  EXPECT_EQ(Peer::ProcessPacketsWithErrorHandling(processor_, true), 11);
  EXPECT_EQ(Utf8(processor_.GetLastError()), "处理数据包失败");
}

// Serves a file's first half, then fails as a failing disk would.
class FailingReader {
 public:
  explicit FailingReader(std::string data) : data_(std::move(data)) {
    // The buffer is handed over to the AVIO context, which may replace it. This is why the
    // destructor frees io_->buffer rather than the original pointer.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    // Read-only (write flag 0), with no seek callback. Each read goes through Read, with this as
    // the opaque pointer.
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr,
                             nullptr);
  }
  ~FailingReader() {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  AVIOContext* Io() const { return io_; }

 private:
  static constexpr int kBufferSize = 4096;
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<FailingReader*>(opaque);
    const size_t half = self->data_.size() / 2;
    if (self->position_ >= half) return AVERROR(EIO);
    // For a 10000-byte file the half is 5000: the reads return 4096 bytes, then 904, and after
    // that every read returns EIO.
    const size_t n = std::min(static_cast<size_t>(size), half - self->position_);
    std::memcpy(buffer, self->data_.data() + self->position_, n);
    self->position_ += n;
    return static_cast<int>(n);
  }

  std::string data_;
  size_t position_ = 0;
  AVIOContext* io_ = nullptr;
};

TEST_F(PacketLoopTest, AReadErrorIsToldFromTheEndOfTheInput) {
  Prepare(-1);
  ASSERT_EQ(Peer::ProcessPacketsWithErrorHandling(processor_, true), 0);
  // A run that reads to the real end of the input marks the input as read completely.
  EXPECT_TRUE(Impl().inputReadCompletely);

  const std::string stream = Path("in.ts");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=2",
                        stream));
  // reader is declared outside the block so that it outlives the processor whose input context
  // reads through it.
  FailingReader reader(ReadFile(stream));
  {
    CVideoProcessor processor;
    Record& d = Peer::Record(processor);
    d.inputCtx = avformat_alloc_context();
    // The custom I/O context is set before opening, so avformat_open_input reads through Read and
    // needs no file name.
    d.inputCtx->pb = reader.Io();
    ASSERT_EQ(avformat_open_input(&d.inputCtx, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(d.inputCtx, nullptr), 0);
    d.videoStreamIndex = 0;
    ASSERT_EQ(Peer::CreateOutputFile(processor, Path("cut.mkv").c_str(),
                                     nullptr),
              0);
    ASSERT_GE(avformat_write_header(d.outputCtx, nullptr), 0);
    ASSERT_TRUE(d.cipher->InitializeEncryption(kPassword));
    // The flag is set to true beforehand, so the false checked below shows that the loop itself
    // cleared it after the read error.
    d.inputReadCompletely = true;
    // Like the end of the input, a read error ends the loop without failing
    // it; the run then keeps the source.
    EXPECT_EQ(Peer::ProcessPacketsWithErrorHandling(processor, true), 0);
    // Packets from the first half were processed before the error ended the loop.
    EXPECT_GT(d.bytesProcessed, 0);
    EXPECT_FALSE(d.inputReadCompletely);
  }
}

// Per codec: H.263 is enciphered whole, H.264 and HEVC only on key frames, and MPEG-4 after the
// header.
TEST(OptimalEncryptType, ByCodec) {
  CVideoProcessor processor;
  EXPECT_EQ(Peer::GetOptimalEncryptType(processor, AV_CODEC_ID_H263),
            EncryptWholePacket);
  EXPECT_EQ(Peer::GetOptimalEncryptType(processor, AV_CODEC_ID_H264),
            EncryptKeyFramesOnly);
  EXPECT_EQ(Peer::GetOptimalEncryptType(processor, AV_CODEC_ID_HEVC),
            EncryptKeyFramesOnly);
  EXPECT_EQ(Peer::GetOptimalEncryptType(processor, AV_CODEC_ID_MPEG4),
            EncryptAfterHeader);
}

}  // namespace
}  // namespace tessor::testing

// Every supported extension end to end: the run succeeds, the output has its
// final name and the container FFmpeg chose, and undoing the cipher and the
// scramble on the output's payloads gives back every input packet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "cipher.h"
#include "extension_tables.h"
#include "ffmpeg_ptr.h"
#include "test_support.h"
#include "tessorlib.h"

namespace tessor::testing {
namespace {

constexpr char kPassword[] = "往返password";
constexpr char kSources[] =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
    "-f lavfi -i sine=frequency=440:duration=1 ";

struct RoundTripCase {
  const char* extension;
  const char* encoding;  // ffmpeg arguments after the two sources
  const char* demuxer;   // the output's container, as FFmpeg reads it back
  const char* brand;     // its major brand, for the MP4 family
  unsigned chapters = 0;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.extension; }

struct StreamPackets {
  int id = 0;
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  std::vector<std::string> payloads;
};

struct ReadBack {
  std::string demuxer;
  std::string brand;
  // Streams made as their first packet comes (FLV, MPEG program streams)
  // are numbered by the interleaving, so they are matched by stream id, or
  // by type where the container has no ids; the program-stream probe no
  // longer recognises enciphered video, so its type is no guide there.
  bool streamsByPacket = false;
  unsigned chapters = 0;
  int videoIndex = -1;
  int audioIndex = -1;
  std::vector<StreamPackets> streams;
};

std::string Brand(const AVFormatContext& context) {
  const AVDictionaryEntry* entry =
      av_dict_get(context.metadata, "major_brand", nullptr, 0);
  return entry != nullptr ? entry->value : "";
}

// The input is read once from its start, probed and parsed as the run reads
// it; the output without parsers, so that packets come back as stored.
ReadBack ReadPackets(const std::string& path, bool asRun) {
  ReadBack result;
  AVFormatContext* raw = avformat_alloc_context();
  if (!asRun) raw->flags |= AVFMT_FLAG_NOPARSE;
  if (avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr) <
      0) {
    ADD_FAILURE() << "cannot open " << path;
    return result;
  }
  InputContextPtr context(raw);
  if (asRun) {
    EXPECT_GE(avformat_find_stream_info(raw, nullptr), 0);
    result.videoIndex =
        av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    result.audioIndex =
        av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  }
  result.demuxer = raw->iformat->name;
  result.brand = Brand(*raw);
  result.chapters = raw->nb_chapters;
  result.streamsByPacket = raw->ctx_flags & AVFMTCTX_NOHEADER;
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(raw, packet.get()) >= 0) {
    const unsigned index = packet->stream_index;
    if (result.streams.size() <= index) result.streams.resize(index + 1);
    result.streams[index].payloads.emplace_back(
        reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet.get());
  }
  result.streams.resize(raw->nb_streams);
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    result.streams[i].id = raw->streams[i]->id;
    result.streams[i].type = raw->streams[i]->codecpar->codec_type;
  }
  return result;
}

std::string Joined(const std::vector<std::string>& payloads) {
  std::string all;
  for (const std::string& payload : payloads) all += payload;
  return all;
}

const StreamPackets* OutputStreamFor(const ReadBack& output,
                                     const ReadBack& input, size_t index) {
  if (!output.streamsByPacket) {
    return index < output.streams.size() ? &output.streams[index] : nullptr;
  }
  const StreamPackets& wanted = input.streams[index];
  for (const StreamPackets& stream : output.streams) {
    if (stream.id == wanted.id &&
        (wanted.id != 0 || stream.type == wanted.type)) {
      return &stream;
    }
  }
  return nullptr;
}

class RoundTripTest : public ScratchDir,
                      public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  std::string MakeInput() {
    const RoundTripCase& c = GetParam();
    const std::string input = Path(std::string("clip") + c.extension);
    std::string arguments = kSources;
    if (std::string(c.extension) == ".mkv") {
      WriteFile(Path("subs.srt"),
                "1\n00:00:00,000 --> 00:00:00,500\nfirst\n\n"
                "2\n00:00:00,500 --> 00:00:01,000\nsecond\n");
      WriteFile(Path("chapters.txt"),
                ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\n"
                "title=one\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\n"
                "title=two\n");
      arguments += "-i '" + Path("subs.srt") + "' -i '" +
                   Path("chapters.txt") +
                   "' -map 0 -map 1 -map 2 -map_chapters 3 ";
    }
    EXPECT_TRUE(RunFfmpeg(arguments + c.encoding, input));
    return input;
  }
};

TEST_P(RoundTripTest, PayloadsComeBackByteForByte) {
  const RoundTripCase& c = GetParam();
  const std::string input = MakeInput();
  const std::string outputDir = Path("out");
  ASSERT_EQ(mkdir(outputDir.c_str(), 0755), 0);

  tagEncryptParams params{};
  Utf16(input).copy(params.inputPath, 511);
  Utf16(outputDir).copy(params.outputDirectory, 511);
  Utf16(kPassword).copy(params.password, 127);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());

  const std::string finalPath =
      outputDir + "/clip.tessor" + std::string(c.extension + 1);
  EXPECT_EQ(Utf8(GetFinalOuptPath()), finalPath);
  ASSERT_TRUE(Exists(finalPath));

  const ReadBack before = ReadPackets(input, true);
  const ReadBack after = ReadPackets(finalPath, false);
  EXPECT_EQ(after.demuxer, c.demuxer);
  EXPECT_EQ(after.brand, c.brand);
  EXPECT_EQ(before.chapters, c.chapters);
  EXPECT_EQ(after.chapters, c.chapters);

  CVideoAESCommon cipher;
  ASSERT_TRUE(cipher.InitializeEncryption(kPassword));
  const uint32_t videoOffset =
      GetVideoEncryptTypeByExtension(c.extension) == EncryptWholePacket
          ? 0
          : cipher.m_videoClearBytes;
  const int audioType = GetAudioEncryptTypeByExtension(c.extension);

  ASSERT_GE(before.videoIndex, 0);
  ASSERT_GE(before.audioIndex, 0);
  for (size_t s = 0; s < before.streams.size(); ++s) {
    SCOPED_TRACE("input stream " + std::to_string(s));
    const StreamPackets* out = OutputStreamFor(after, before, s);
    ASSERT_NE(out, nullptr);
    ASSERT_FALSE(before.streams[s].payloads.empty());
    const std::string written = Joined(out->payloads);
    ASSERT_EQ(written.size(), Joined(before.streams[s].payloads).size());

    size_t at = 0;
    for (const std::string& original : before.streams[s].payloads) {
      std::string payload = written.substr(at, original.size());
      at += original.size();
      auto* data = reinterpret_cast<uint8_t*>(payload.data());
      const auto size = static_cast<uint32_t>(payload.size());
      if (static_cast<int>(s) == before.videoIndex) {
        ASSERT_TRUE(cipher.DecryptPacketData(data, size, videoOffset));
      } else if (static_cast<int>(s) == before.audioIndex) {
        cipher.ScrambleAudioData(data, size, audioType);
      }
      ASSERT_EQ(payload, original) << "packet ending at byte " << at;
    }
  }
}

constexpr char kMp4Family[] = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr char kMatroska[] = "matroska,webm";

INSTANTIATE_TEST_SUITE_P(
    Extensions, RoundTripTest,
    ::testing::Values(
        RoundTripCase{".mp4", "", kMp4Family, "isom"},
        RoundTripCase{".m4v", "", kMp4Family, "M4V "},
        RoundTripCase{".mov", "", kMp4Family, "qt  "},
        RoundTripCase{".3gp", "-c:v mpeg4 -c:a aac", kMp4Family, "3gp4"},
        RoundTripCase{".3gpp", "-c:v mpeg4 -c:a aac -f 3gp", kMp4Family,
                      "3gp4"},
        RoundTripCase{".dat", "-f mpeg", kMp4Family, "isom"},
        RoundTripCase{".mkv", "-c:s srt", kMatroska, "", 2},
        // No FFmpeg muxer writes RealVideo correctly; a RealMedia name over
        // Matroska content still takes the .rmvb road.
        RoundTripCase{".rmvb", "-f matroska", kMatroska, ""},
        RoundTripCase{".avi", "", "avi", ""},
        RoundTripCase{".flv", "", "flv", ""},
        RoundTripCase{".wmv", "", "asf", ""},
        RoundTripCase{".asf", "", "asf", ""},
        RoundTripCase{".mpeg", "", "mpeg", ""},
        RoundTripCase{".mpg", "-c:v mpeg2video", "mpeg", ""},
        RoundTripCase{".vob", "-c:v mpeg2video -c:a ac3 -f vob", "mpeg", ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.extension + 1);
    });

}  // namespace
}  // namespace tessor::testing

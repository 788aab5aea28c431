// Output creation: which streams the muxer is given and with what, what else
// of the input is carried over, and the texts of its failures and warnings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "av_error.h"
#include "codec_support.h"
#include "processor_test_peer.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

using Peer = ProcessorTestPeer;

// An input context built by hand; the processor closes it like an opened one.
AVStream* AddStream(AVFormatContext* input, AVMediaType type, AVCodecID codec,
                    AVRational timeBase = {1, 1000}) {
  // The stream belongs to input, so avformat_free_context on input frees it too. Only video
  // streams get a picture size, 160x120.
  AVStream* stream = avformat_new_stream(input, nullptr);
  stream->codecpar->codec_type = type;
  stream->codecpar->codec_id = codec;
  stream->time_base = timeBase;
  if (type == AVMEDIA_TYPE_VIDEO) {
    stream->codecpar->width = 160;
    stream->codecpar->height = 120;
  }
  return stream;
}

void AddChapter(AVFormatContext* input, int64_t id, const char* title) {
  // Chapters are allocated with FFmpeg's allocators because the context's teardown frees them with
  // FFmpeg's free functions. Chapter n spans (n-1)*500 to n*500 in a 1/1000 time base, so chapter
  // 2 runs from 500 to 1000.
  auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
  chapter->id = id;
  chapter->time_base = {1, 1000};
  chapter->start = (id - 1) * 500;
  chapter->end = id * 500;
  av_dict_set(&chapter->metadata, "title", title, 0);
  // Grows the pointer array by one slot. nb_chapters is raised only as the new slot is filled.
  input->chapters = static_cast<AVChapter**>(av_realloc_array(
      input->chapters, input->nb_chapters + 1, sizeof(AVChapter*)));
  input->chapters[input->nb_chapters++] = chapter;
}

void SetExtradata(AVCodecParameters* par, const std::string& bytes) {
  // The buffer gets AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes past the data, as FFmpeg requires of
  // extradata. extradata_size counts the data only.
  par->extradata = static_cast<uint8_t*>(
      av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(par->extradata, bytes.data(), bytes.size());
  par->extradata_size = static_cast<int>(bytes.size());
}

// An input of one video stream of the codec, chosen as the run's video.
AVStream* GiveVideoInput(CVideoProcessor& processor, AVCodecID codec,
                         AVRational timeBase = {1, 1000}) {
  AVFormatContext* input = avformat_alloc_context();
  // The processor takes the context as its input, and index 0 selects the stream added next as the
  // run's video.
  Peer::Record(processor).inputCtx = input;
  Peer::Record(processor).videoStreamIndex = 0;
  return AddStream(input, AVMEDIA_TYPE_VIDEO, codec, timeBase);
}

class OutputTest : public ScratchDir {
 protected:
  AVStream* GiveVideoInput(AVCodecID codec, AVRational timeBase = {1, 1000}) {
    return testing::GiveVideoInput(processor_, codec, timeBase);
  }
  AVFormatContext* Input() { return Peer::Record(processor_).inputCtx; }
  AVFormatContext* Output() { return Peer::Record(processor_).outputCtx; }
  // With a null format the muxer follows the file name's extension, as the failing "out.xyz" case
  // below shows.
  int Create(const std::string& name, const char* format = nullptr) {
    return Peer::CreateOutputFile(processor_, Path(name).c_str(), format);
  }
  std::string LastError() { return Utf8(processor_.GetLastError()); }

  CVideoProcessor processor_;
};

struct SupportCase {
  const char* muxer;
  AVMediaType type;
  AVCodecID codec;
  bool supported;
  std::string extradata;  // none when empty
  // A stream disposition such as AV_DISPOSITION_ATTACHED_PIC, zero by default.
  int disposition = 0;
};

TEST(CodecSupport, FollowsTheMuxerOrWhatTheProgramStreamWriterStores) {
  // Beyond the muxer's own codec answer, the rows show these cases. Program-stream muxers take
  // MPEG-1/2 video, MP3, AC3, DVD PCM and DVD subtitles. They take H264 with no extradata or with
  // the first extradata shown, but not the second, and refuse AAC, TrueHD, HEVC and SubRip.
  // RealMedia takes RV10, RV20 and AC3 only. Cover art is refused by mov but taken by mp4 and
  // matroska.
  const SupportCase cases[] = {
      {"mp4", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, true},
      {"mp4", AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT, true},
      {"mp4", AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_ASS, false},
      {"mp4", AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA, false},
      {"mp4", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_NONE, false},
      {"wav", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, false},
      {"matroska", AVMEDIA_TYPE_ATTACHMENT, AV_CODEC_ID_TTF, false},
      // The program-stream muxers know their defaults only, yet write more;
      // what else they cannot judge their header would refuse.
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG1VIDEO, true},
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO, true},
      {"svcd", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AC3, true},
      {"vob", AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE, true},
      {"mpeg", AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA, false},
      {"mpeg", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3, true},
      {"vob", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_DVD, true},
      {"mpeg", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, false},
      {"vob", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_TRUEHD, false},
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_HEVC, false},
      {"mpeg", AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_SUBRIP, false},
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, true},
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, true,
       std::string("\0\0\0\1\x67", 5)},
      {"mpeg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, false, "\x01\x64\x00"},
      // The RealMedia muxer lists codecs it cannot write as they are.
      {"rm", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RV10, true},
      {"rm", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RV20, true},
      {"rm", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AC3, true},
      {"rm", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RV40, false},
      {"rm", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_COOK, false},
      {"rm", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, false},
      // Cover art, where the muxer has a place for it.
      {"mov", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, true},
      {"mov", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, false, "",
       AV_DISPOSITION_ATTACHED_PIC},
      {"mp4", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, true, "",
       AV_DISPOSITION_ATTACHED_PIC},
      {"matroska", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG, true, "",
       AV_DISPOSITION_ATTACHED_PIC},
  };
  for (const SupportCase& c : cases) {
    SCOPED_TRACE(std::string(c.muxer) + " " + avcodec_get_name(c.codec) +
                 " disposition " + std::to_string(c.disposition));
    AVFormatContext* output = nullptr;
    // Only an output context is needed here. No file is opened.
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, c.muxer, nullptr),
              0);
    AVFormatContext* input = avformat_alloc_context();
    AVStream* stream = AddStream(input, c.type, c.codec);
    if (!c.extradata.empty()) SetExtradata(stream->codecpar, c.extradata);
    stream->disposition = c.disposition;
    EXPECT_EQ(IsCodecSupportedByOutput(output, stream), c.supported);
    // A null output context is refused whatever the stream.
    EXPECT_FALSE(IsCodecSupportedByOutput(nullptr, stream));
    // The stream and its extradata are freed with input, and both contexts are freed per case.
    avformat_free_context(input);
    avformat_free_context(output);
  }
}

TEST_F(OutputTest, CarriesStreamsChaptersProgramsAndMetadata) {
  AVFormatContext* input = avformat_alloc_context();
  Peer::Record(processor_).inputCtx = input;
  // The data stream at index 0 puts the chosen video at input index 1.
  Peer::Record(processor_).videoStreamIndex = 1;
  av_dict_set(&input->metadata, "title", "clip", 0);
  AddStream(input, AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA);
  AVStream* video = AddStream(input, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
  AVStream* audio = AddStream(input, AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC);
  video->codecpar->codec_tag = MKTAG('a', 'v', 'c', '1');
  SetExtradata(video->codecpar, std::string("\1dX\x1f\xff", 5));
  video->avg_frame_rate = video->r_frame_rate = {25, 1};
  video->disposition = AV_DISPOSITION_DEFAULT;
  video->duration = 1000;
  av_dict_set(&audio->metadata, "language", "eng", 0);

  // Two entries of one type: only the first counts, even when it is empty.
  video->side_data = static_cast<AVPacketSideData*>(
      av_calloc(4, sizeof(AVPacketSideData)));
  video->nb_side_data = 4;
  const auto entry = [](AVPacketSideDataType type, const char* bytes) {
    AVPacketSideData data{};
    data.type = type;
    if (bytes != nullptr) {
      data.size = std::strlen(bytes);
      // av_memdup copies the bytes so the stream owns them and frees them with its side data.
      data.data = static_cast<uint8_t*>(av_memdup(bytes, data.size));
    }
    return data;
  };
  video->side_data[0] = entry(AV_PKT_DATA_DISPLAYMATRIX, "first");
  video->side_data[1] = entry(AV_PKT_DATA_DISPLAYMATRIX, "second");
  video->side_data[2] = entry(AV_PKT_DATA_STEREO3D, nullptr);
  video->side_data[3] = entry(AV_PKT_DATA_STEREO3D, "late");

  AddChapter(input, 1, "one");
  AddChapter(input, 2, "two");
  // Program 7 holds all three streams, and program 8 only the data stream that is not carried.
  AVProgram* mixed = av_new_program(input, 7);
  mixed->program_num = 70;
  mixed->pmt_pid = 0x100;
  for (unsigned i : {0u, 1u, 2u}) av_program_add_stream_index(input, 7, i);
  av_new_program(input, 8);
  av_program_add_stream_index(input, 8, 0);

  ASSERT_EQ(Create("out.mkv"), 0) << LastError();
  // streamMap gives each input stream's output index, with -1 for the data stream left out.
  EXPECT_EQ(Peer::Record(processor_).streamMap, (std::vector<int>{-1, 0, 1}));
  AVFormatContext* out = Output();
  ASSERT_EQ(out->nb_streams, 2u);
  const AVStream* outVideo = out->streams[0];
  EXPECT_EQ(outVideo->codecpar->codec_id, AV_CODEC_ID_H264);
  EXPECT_EQ(outVideo->codecpar->codec_tag, MKTAG('a', 'v', 'c', '1'));
  EXPECT_EQ(av_cmp_q(outVideo->avg_frame_rate, AVRational{25, 1}), 0);
  EXPECT_EQ(outVideo->disposition, AV_DISPOSITION_DEFAULT);
  EXPECT_EQ(outVideo->duration, 1000);
  ASSERT_EQ(outVideo->nb_side_data, 1);
  EXPECT_EQ(outVideo->side_data[0].type, AV_PKT_DATA_DISPLAYMATRIX);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(outVideo->side_data[0].data),
                        outVideo->side_data[0].size),
            "first");
  EXPECT_STREQ(av_dict_get(out->streams[1]->metadata, "language", nullptr, 0)
                   ->value,
               "eng");
  EXPECT_STREQ(av_dict_get(out->metadata, "title", nullptr, 0)->value, "clip");

  ASSERT_EQ(out->nb_chapters, 2u);
  EXPECT_EQ(out->chapters[1]->id, 2);
  EXPECT_EQ(out->chapters[1]->start, 500);
  EXPECT_EQ(out->chapters[1]->end, 1000);
  EXPECT_STREQ(av_dict_get(out->chapters[1]->metadata, "title", nullptr, 0)
                   ->value,
               "two");
  // Program 8 is dropped, having no carried stream. Program 7 keeps its id, number and PMT PID,
  // and its indexes are renumbered to output streams 0 and 1.
  ASSERT_EQ(out->nb_programs, 1u);
  const AVProgram& program = *out->programs[0];
  EXPECT_EQ(program.id, 7);
  EXPECT_EQ(program.program_num, 70);
  EXPECT_EQ(program.pmt_pid, 0x100);
  EXPECT_EQ(std::vector<unsigned>(program.stream_index,
                                  program.stream_index + program.nb_stream_indexes),
            (std::vector<unsigned>{0, 1}));
  EXPECT_TRUE(Exists(Path("out.mkv")));
}

struct StreamRuleCase {
  const char* name;
  AVCodecID codec;
  AVRational inputTimeBase;
  AVRational outputTimeBase;
  const char* lastError;
};

TEST_F(OutputTest, TimeBaseRules) {
  const StreamRuleCase cases[] = {
      {"h263 0/1", AV_CODEC_ID_H263, {0, 1}, {1, 25}, ""},
      {"h263 1/0", AV_CODEC_ID_H263, {1, 0}, {1, 25}, ""},
      {"h263 1/30000", AV_CODEC_ID_H263, {1, 30000}, {1, 30000}, ""},
      // Kept as it is, so the mapping check flags it.
      {"mpeg4 0/0", AV_CODEC_ID_MPEG4, {0, 0}, {0, 0},
       "输出文件元数据验证失败，可能导致播放问题"},
  };
  for (const StreamRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVideoProcessor processor;
    AVFormatContext* input = avformat_alloc_context();
    Peer::Record(processor).inputCtx = input;
    Peer::Record(processor).videoStreamIndex = 0;
    AddStream(input, AVMEDIA_TYPE_VIDEO, c.codec, c.inputTimeBase);
    // Each case writes the same out.avi with a processor of its own.
    ASSERT_EQ(Peer::CreateOutputFile(processor, Path("out.avi").c_str(),
                                     nullptr),
              0);
    const AVRational got = Peer::Record(processor).outputCtx->streams[0]->time_base;
    EXPECT_EQ(got.num, c.outputTimeBase.num);
    EXPECT_EQ(got.den, c.outputTimeBase.den);
    EXPECT_EQ(Utf8(processor.GetLastError()), c.lastError);
  }
}

// Extradata in start-code form is left out of the output stream rather than copied.
TEST_F(OutputTest, StartCodeParameterSetsAreDropped) {
  AVStream* video = GiveVideoInput(AV_CODEC_ID_H264);
  SetExtradata(video->codecpar, std::string("\0\0\0\1gB", 6));
  ASSERT_EQ(Create("out.avi"), 0);
  EXPECT_EQ(Output()->streams[0]->codecpar->extradata, nullptr);
  EXPECT_EQ(Output()->streams[0]->codecpar->extradata_size, 0);
}

TEST_F(OutputTest, ConfigurationRecordIsKeptAndPadded) {
  const std::string record("\1dX\x1f\xff", 5);
  AVStream* video = GiveVideoInput(AV_CODEC_ID_H264);
  SetExtradata(video->codecpar, record);
  ASSERT_EQ(Create("out.mkv"), 0);
  // The trailing zero bytes are checked only after PrepareOutputMemory has run.
  Peer::PrepareOutputMemory(processor_);
  const AVCodecParameters* par = Output()->streams[0]->codecpar;
  ASSERT_EQ(par->extradata_size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(par->extradata), 5), record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(par->extradata) + 5, 64),
            std::string(64, '\0'));
}

TEST_F(OutputTest, MissingDurationComesFromTheContainer) {
  // A missing stream duration is rescaled from the container's, given in AV_TIME_BASE units, to
  // the stream's 1/1000 time base, so 10 * AV_TIME_BASE becomes 10000. With neither duration known
  // it stays AV_NOPTS_VALUE.
  const int64_t cases[][2] = {{10 * AV_TIME_BASE, 10000},
                              {AV_NOPTS_VALUE, AV_NOPTS_VALUE}};
  for (const auto& c : cases) {
    CVideoProcessor processor;
    AVFormatContext* input = avformat_alloc_context();
    Peer::Record(processor).inputCtx = input;
    Peer::Record(processor).videoStreamIndex = 0;
    input->duration = c[0];
    AddStream(input, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4)->duration =
        AV_NOPTS_VALUE;
    ASSERT_EQ(
        Peer::CreateOutputFile(processor, Path("out.mkv").c_str(), nullptr), 0);
    EXPECT_EQ(Peer::Record(processor).outputCtx->streams[0]->duration, c[1]);
  }
}

TEST_F(OutputTest, AttachedPictureIsReferenced) {
  AVFormatContext* input = avformat_alloc_context();
  Peer::Record(processor_).inputCtx = input;
  Peer::Record(processor_).videoStreamIndex = 1;
  AVStream* cover = AddStream(input, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG);
  AddStream(input, AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4);
  cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
  ASSERT_EQ(av_new_packet(&cover->attached_pic, 16), 0);
  cover->attached_pic.stream_index = 0;
  ASSERT_EQ(Create("out.mkv"), 0);
  const AVPacket& copy = Output()->streams[0]->attached_pic;
  // The same data pointer shows that the output packet references the cover's buffer instead of
  // copying it.
  EXPECT_EQ(copy.data, cover->attached_pic.data);
  EXPECT_EQ(copy.size, 16);
  // The cover is the first input stream and stays output stream 0.
  EXPECT_EQ(copy.stream_index, 0);
}

struct WarningCase {
  AVCodecID codec;
  const char* name;
  const char* warning;
};

TEST_F(OutputTest, WarnsOfDoubtfulPairings) {
  const WarningCase cases[] = {
      {AV_CODEC_ID_H263, "out.mov",
       "警告：当前编解码器与MP4/MOV格式可能不兼容，建议使用MKV格式"},
      {AV_CODEC_ID_VP9, "out.mp4", "警告：VP9编解码器可能不被某些MP4播放器支持"},
      {AV_CODEC_ID_VP9, "out.mov", ""},
      {AV_CODEC_ID_VP8, "out.avi", "警告：现代编解码器可能与AVI容器不兼容"},
      {AV_CODEC_ID_AV1, "out.avi", "警告：现代编解码器可能与AVI容器不兼容"},
      {AV_CODEC_ID_H264, "out.avi", ""},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(std::string(avcodec_get_name(c.codec)) + " " + c.name);
    CVideoProcessor processor;
    testing::GiveVideoInput(processor, c.codec);
    ASSERT_EQ(Peer::CreateOutputFile(processor, Path(c.name).c_str(), nullptr),
              0)
        << Utf8(processor.GetLastError());
    // Creation succeeds and any warning is left as the last error. An empty string means no
    // warning.
    EXPECT_EQ(Utf8(processor.GetLastError()), c.warning);
  }
}

struct RefusalCase {
  AVCodecID codec;
  const char* extradata;  // empty: none
  size_t extradataSize;
  const char* name;
  const char* refusal;  // empty: the output is created
};

// The chosen video stream is refused before the file exists exactly where
// the muxer would parse its enciphered payloads.
TEST_F(OutputTest, RefusesVideoThatTheMuxerWouldRewrite) {
  constexpr char kAv1Mp4[] =
      "视频流 0 (av1) 不能加密写入 mp4 容器：该容器会解析并改写AV1数据";
  constexpr char kAv1Mkv[] =
      "视频流 0 (av1) 不能加密写入 matroska 容器：该容器会解析并改写AV1数据";
  // AV1 is refused for mp4 and matroska but written to avi. H264 and HEVC are refused for the
  // MP4-family and matroska muxers when they have no extradata or the start-code kind, while the
  // other extradata form passes. flv and avi take H264 with no extradata.
  const RefusalCase cases[] = {
      {AV_CODEC_ID_AV1, "", 0, "out.mp4", kAv1Mp4},
      {AV_CODEC_ID_AV1, "", 0, "out.mkv", kAv1Mkv},
      {AV_CODEC_ID_AV1, "", 0, "out.avi", ""},
      {AV_CODEC_ID_H264, "", 0, "out.mov",
       "视频流 0 (h264) 为起始码格式，不能加密写入 mov 容器：该容器会把起始码改"
       "写为长度前缀"},
      {AV_CODEC_ID_H264, "\0\0\0\1gB", 6, "out.3gp",
       "视频流 0 (h264) 为起始码格式，不能加密写入 3gp 容器：该容器会把起始码改"
       "写为长度前缀"},
      {AV_CODEC_ID_H264, "\1dX\x1f\xff", 5, "out.m4v", ""},
      {AV_CODEC_ID_HEVC, "\0\0\1@\1\f\1", 7, "out.mkv",
       "视频流 0 (hevc) 为起始码格式，不能加密写入 matroska "
       "容器：该容器会把起始"
       "码改写为长度前缀"},
      {AV_CODEC_ID_HEVC, "\1\1`\0\0\0\x90", 7, "out.mkv", ""},
      {AV_CODEC_ID_H264, "", 0, "out.flv", ""},
      {AV_CODEC_ID_H264, "", 0, "out.avi", ""},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(std::string(avcodec_get_name(c.codec)) + " " + c.name);
    CVideoProcessor processor;
    AVStream* video = testing::GiveVideoInput(processor, c.codec);
    if (c.extradataSize > 0) {
      SetExtradata(video->codecpar, std::string(c.extradata, c.extradataSize));
    }
    const std::string path = Path(c.name);
    const int result = Peer::CreateOutputFile(processor, path.c_str(), nullptr);
    // A non-empty refusal text means the case expects code 9, that text, and no file on disk.
    if (*c.refusal != 0) {
      EXPECT_EQ(result, 9);
      EXPECT_EQ(Utf8(processor.GetLastError()), c.refusal);
      EXPECT_FALSE(Exists(path));
    } else {
      EXPECT_EQ(result, 0) << Utf8(processor.GetLastError());
      EXPECT_TRUE(Exists(path));
    }
    // Closing and removing the file frees the path for the next case.
    Peer::CloseFiles(processor);
    std::remove(path.c_str());
  }
}

TEST_F(OutputTest, FailuresLeaveNoFile) {
  // Chosen video the muxer refuses; a WAV carries the audio only.
  GiveVideoInput(AV_CODEC_ID_MPEG4);
  AddStream(Input(), AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE);
  // Code 9 for a muxer that cannot take the chosen video, with no file left behind.
  EXPECT_EQ(Create("out.wav"), 9);
  EXPECT_EQ(LastError(), "输出格式不支持当前视频流");
  EXPECT_FALSE(Exists(Path("out.wav")));

  // An unknown extension fails at context creation, and the text ends with the AVERROR(EINVAL)
  // description.
  EXPECT_EQ(Create("out.xyz"), 9);
  EXPECT_EQ(LastError(),
            "创建输出上下文失败 (" +
                Utf8(GetAVErrorDescription(AVERROR(EINVAL))) + ")");

  const std::string missing = Path("missing/out.mkv");
  // A missing directory fails at open, and the text gives the path and the ENOENT description.
  EXPECT_EQ(Peer::CreateOutputFile(processor_, missing.c_str(), nullptr), 9);
  EXPECT_EQ(LastError(), "打开输出文件失败: " + missing + " (" +
                             Utf8(GetAVErrorDescription(AVERROR(ENOENT))) +
                             ")");

  // A null path returns 1, a code apart from the 9 of the failures above.
  EXPECT_EQ(Peer::CreateOutputFile(processor_, nullptr, nullptr), 1);
}

// A name FFmpeg would read as a protocol (here: standard output) is a file.
TEST_F(OutputTest, OutputIsALocalFile) {
  // Moving into the scratch directory makes the relative "pipe:1.mkv" land there, where Exists
  // looks for it.
  ASSERT_EQ(chdir(Dir().c_str()), 0);
  GiveVideoInput(AV_CODEC_ID_MPEG4);
  ASSERT_EQ(Peer::CreateOutputFile(processor_, "pipe:1.mkv", nullptr), 0);
  EXPECT_TRUE(Exists(Path("pipe:1.mkv")));
}

TEST_F(OutputTest, NothingToCarryIsNoVideo) {
  AVFormatContext* input = avformat_alloc_context();
  Peer::Record(processor_).inputCtx = input;
  AddStream(input, AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA);
  // With only a data stream and no chosen video, creation returns 4 and leaves no file.
  EXPECT_EQ(Create("out.mkv"), 4);
  EXPECT_EQ(LastError(), "输出文件没有可写入的音视频流");
  EXPECT_FALSE(Exists(Path("out.mkv")));
}

TEST_F(OutputTest, PreparedBitRatesByPictureSize) {
  const int cases[][4] = {
      // width, height, bit rate before, after
      {1920, 1080, 0, 5000000}, {1280, 540, 0, 5000000},
      {1024, 720, 0, 5000000},  {720, 576, 0, 2000000},
      {0, 576, 0, 0},           {720, 576, 800000, 800000},
  };
  AVFormatContext* output = nullptr;
  ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, "mp4", nullptr), 0);
  // The output context is built by hand and handed to the processor without opening a file.
  Peer::Record(processor_).outputCtx = output;
  for (const auto& c : cases) {
    // One stream per row, in row order, so streams[i] matches cases[i] below.
    AVCodecParameters* par = avformat_new_stream(output, nullptr)->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_MPEG4;
    par->width = c[0];
    par->height = c[1];
    par->bit_rate = c[2];
  }

  Peer::PrepareOutputMemory(processor_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(output->streams[i]->codecpar->bit_rate, cases[i][3]) << i;
  }
}

struct TagCase {
  const char* name;
  AVMediaType type;
  AVCodecID codec;
  uint32_t tag;
  uint32_t kept;
};

// As FFmpeg's stream copy: the input's tag where the muxer takes it for
// that codec or has none of its own for it, else 0 for the muxer's choice.
TEST_F(OutputTest, KeepsTheCodecTagWhereTheMuxerTakesIt) {
  const uint32_t i420 = MKTAG('I', '4', '2', '0');
  const TagCase cases[] = {
      {"out.avi", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RAWVIDEO, i420, i420},
      {"out.mkv", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RAWVIDEO, i420, i420},
      {"out.mov", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4,
       MKTAG('m', 'p', '4', 'v'), MKTAG('m', 'p', '4', 'v')},
      {"out.mp4", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4,
       MKTAG('X', 'V', 'I', 'D'), 0},
      {"out.avi", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4,
       MKTAG('H', '2', '6', '4'), 0},
      {"out.avi", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC,
       MKTAG('m', 'p', '4', 'a'), 0},
      // The program-stream muxer has no tag tables.
      {"out.mpg", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG1VIDEO,
       MKTAG('m', 'p', 'g', '1'), MKTAG('m', 'p', 'g', '1')},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + avcodec_get_name(c.codec));
    CVideoProcessor processor;
    AVFormatContext* input = avformat_alloc_context();
    Peer::Record(processor).inputCtx = input;
    AVStream* stream = AddStream(input, c.type, c.codec);
    stream->codecpar->codec_tag = c.tag;
    // Only the video rows choose the stream as the run's video, and the audio row chooses none.
    Peer::Record(processor).videoStreamIndex =
        c.type == AVMEDIA_TYPE_VIDEO ? 0 : -1;
    ASSERT_EQ(Peer::CreateOutputFile(processor, Path(c.name).c_str(), nullptr),
              0)
        << Utf8(processor.GetLastError());
    const AVFormatContext& output = *Peer::Record(processor).outputCtx;
    EXPECT_EQ(output.streams[0]->codecpar->codec_tag, c.kept);
  }
}

TEST(CompatibleOutputFormat, ByCodec) {
  // Rows: MPEG-2, MPEG-4, H264, HEVC, MP3 and AAC map to mp4. MJPEG and PCM map to avi, and VP9
  // and FLAC to matroska.
  const std::pair<AVCodecID, const char*> cases[] = {
      {AV_CODEC_ID_MPEG2VIDEO, "mp4"}, {AV_CODEC_ID_MPEG4, "mp4"},
      {AV_CODEC_ID_H264, "mp4"},       {AV_CODEC_ID_HEVC, "mp4"},
      {AV_CODEC_ID_MP3, "mp4"},        {AV_CODEC_ID_AAC, "mp4"},
      {AV_CODEC_ID_MJPEG, "avi"},      {AV_CODEC_ID_PCM_S16LE, "avi"},
      {AV_CODEC_ID_VP9, "matroska"},   {AV_CODEC_ID_FLAC, "matroska"},
  };
  CVideoProcessor processor;
  for (const auto& [codec, format] : cases) {
    // The returned format name is compared as a C string, so any pointer to equal text passes.
    EXPECT_STREQ(Peer::GetCompatibleOutputFormat(processor, codec), format)
        << avcodec_get_name(codec);
  }
}

}  // namespace
}  // namespace tessor::testing

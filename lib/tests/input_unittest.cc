/*
 * Drives the processor's private input steps through its test peer: opening a file, validating the
 * chosen streams, and repairing missing stream parameters. Each test opens a generated one-second
 * sample with video and audio, or a variant of it, then inspects or alters the record the peer
 * exposes. A failed open must leave no input context, and a null path must leave the earlier text
 * alone. Validation reports the first fault it meets, video before audio. Repair fills absent
 * values once and drops doubtful setup bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "av_error.h"
#include "processor_test_peer.h"
#include "test_support.h"

namespace tessor {
namespace {

using Peer = ProcessorTestPeer;
// The record's type is private; the peer hands it out.
using Impl = std::remove_reference_t<decltype(Peer::Record(
    std::declval<CVideoProcessor&>()))>;
namespace fs = std::filesystem;

// Every test gets a scratch directory holding av.mp4, a one-second sample with both a video and an
// audio stream.
class Input : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_TRUE(testing::MakeSample(Path("av.mp4"), 1.0));
  }

  // Opens av.mp4 and checks the choice of both streams.
  void OpenSample(CVideoProcessor& p) {
    ASSERT_EQ(Peer::OpenInputFile(p, Path("av.mp4").c_str()), 0);
    ASSERT_GE(Peer::Record(p).videoStreamIndex, 0);
    ASSERT_GE(Peer::Record(p).audioStreamIndex, 0);
  }

  // Indexes without bound checks. They are called only after OpenSample, while both indices still
  // point at real streams.
  static AVStream* Video(Impl& d) {
    return d.inputCtx->streams[d.videoStreamIndex];
  }
  static AVStream* Audio(Impl& d) {
    return d.inputCtx->streams[d.audioStreamIndex];
  }
};

// Two files fail inside the demuxer with code 2 and the demuxer's own error text. The audio-only
// file opens but has no video, giving code 4. Each case leaves the input context null.
TEST_F(Input, OpenFailuresLeaveNoInput) {
  testing::WriteFile(Path("text.mp4"), "this is no media file at all, only words.\n");
  ASSERT_TRUE(testing::RunFfmpeg(
      "-f lavfi -i sine=frequency=440:duration=1", Path("tone.m4a")));
  const struct {
    std::string path;
    int code;
    std::u16string text;
  } cases[] = {
      {Path("missing.mp4"), 2,
       u"打开输入文件失败: " + GetAVErrorDescription(AVERROR(ENOENT))},
      {Path("text.mp4"), 2,
       u"打开输入文件失败: " + GetAVErrorDescription(AVERROR_INVALIDDATA)},
      {Path("tone.m4a"), 4, u"视频文件没有视频流"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CVideoProcessor p;
    EXPECT_EQ(Peer::OpenInputFile(p, c.path.c_str()), c.code);
    EXPECT_EQ(Peer::Record(p).lastError, c.text);
    EXPECT_EQ(Peer::Record(p).inputCtx, nullptr);
  }
  // Pins one description, so the expected texts above cannot match just because both sides share
  // an empty or wrong description.
  EXPECT_EQ(GetAVErrorDescription(AVERROR(ENOENT)), u"No such file or directory");
}

// A null path returns 1 before anything is written, so the earlier text survives.
TEST_F(Input, NullPathChangesNothing) {
  CVideoProcessor p;
  Peer::Record(p).lastError = u"earlier";
  EXPECT_EQ(Peer::OpenInputFile(p, nullptr), 1);
  EXPECT_EQ(Peer::Record(p).lastError, u"earlier");
  EXPECT_EQ(Peer::Record(p).inputCtx, nullptr);
}

TEST_F(Input, VideoWithoutAudioOpensAndValidates) {
  ASSERT_TRUE(testing::MakeSample(Path("v.mp4"), 1.0, true));
  CVideoProcessor p;
  ASSERT_EQ(Peer::OpenInputFile(p, Path("v.mp4").c_str()), 0);
  EXPECT_GE(Peer::Record(p).videoStreamIndex, 0);
  // A missing audio stream is recorded as AVERROR_STREAM_NOT_FOUND, not -1. Validation still
  // passes and never writes the reason.
  EXPECT_EQ(Peer::Record(p).audioStreamIndex, AVERROR_STREAM_NOT_FOUND);
  std::u16string reason = u"untouched";
  EXPECT_TRUE(Peer::ValidateInputStreams(p, reason));
  EXPECT_EQ(reason, u"untouched");
}

// Names FFmpeg would read as protocols are opened as the local files they
// name; none reaches the network or another file. A connection attempt to
// the closed port would fail with a text other than the missing file's.
TEST_F(Input, ProtocolLikeNamesAreLocalFiles) {
  const struct {
    const char* name;
    int windowsError;  // Windows refuses a '|' in a name outright
  } cases[] = {
      {"concat:a.mp4|b.mp4", EINVAL},
      {"http://127.0.0.1:9/x.mp4", ENOENT},
      {"tcp://127.0.0.1:9", ENOENT},
      {"pipe:0", ENOENT},
      {"subfile,,start,0,end,100,,:av.mp4", ENOENT},
      {"file:clip.mp4", ENOENT},
  };
  // The working directory moves into the scratch directory so these relative names resolve there.
  // It is restored after the loop.
  const fs::path saved = fs::current_path();
  fs::current_path(Dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    const int error = c.windowsError;
#else
    // Outside Windows every name is simply a file that does not exist yet.
    const int error = ENOENT;
#endif
    CVideoProcessor p;
    EXPECT_EQ(Peer::OpenInputFile(p, c.name), 2) << "before it exists";
    EXPECT_EQ(Peer::Record(p).lastError,
              u"打开输入文件失败: " + GetAVErrorDescription(AVERROR(error)));
#ifndef _WIN32
    // On Windows a colon in a name stands for a drive or a file stream, so
    // only here can these files be made.
    const fs::path parent = fs::path(c.name).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    testing::WriteFile(c.name, testing::ReadFile(Path("av.mp4")));
    // The same processor now opens the copied sample under that name, so the name was read as a
    // path.
    EXPECT_EQ(Peer::OpenInputFile(p, c.name), 0);
#endif
  }
  fs::current_path(saved);
}

// A second open on a processor that still holds av.mp4 must replace that input. The matroska
// format and the absent audio show the record describes v.mkv, not the leftover file.
TEST_F(Input, OpenReleasesALeftoverInput) {
  ASSERT_TRUE(testing::MakeSample(Path("v.mkv"), 1.0, true));
  CVideoProcessor p;
  OpenSample(p);
  ASSERT_EQ(Peer::OpenInputFile(p, Path("v.mkv").c_str()), 0);
  EXPECT_STREQ(Peer::Record(p).inputCtx->iformat->name, "matroska,webm");
  EXPECT_LT(Peer::Record(p).audioStreamIndex, 0);
}

struct ValidationCase {
  const char* what;
  // Changes the open input; returns what puts it back before it is closed.
  std::function<std::function<void()>(Impl&)> change;
  std::u16string reason;  // empty: validation passes
};

std::function<void()> Nothing() { return [] {}; }

template <typename T>
std::function<void()> Swap(T*& slot, T* value) {
  T* saved = slot;
  slot = value;
  // The captured reference points into the context itself, which lives until restore runs at the
  // end of the iteration.
  return [&slot, saved] { slot = saved; };
}

// Each case opens a fresh sample, changes one thing and checks the verdict. A pass must leave the
// reason as "before". Indices are put back and swaps undone before the processor goes out of
// scope.
TEST_F(Input, ValidationNamesTheFirstFault) {
  const ValidationCase cases[] = {
      {"as opened", [](Impl&) { return Nothing(); }, u""},
      {"video index out of range",
       [](Impl& d) {
         // Index 5 lies past the sample's streams, and the text reports the index itself.
         d.videoStreamIndex = 5;
         return Nothing();
       },
       u"视频流索引超出范围: 5"},
      {"video stream null",
       [](Impl& d) { return Swap(d.inputCtx->streams[d.videoStreamIndex],
                                 static_cast<AVStream*>(nullptr)); },
       u"视频流指针无效"},
      {"video parameters null",
       [](Impl& d) {
         return Swap(Video(d)->codecpar, static_cast<AVCodecParameters*>(nullptr));
       },
       u"视频流编解码器参数无效"},
      {"video codec without decoder",
       [](Impl& d) {
         // Codec id 0 has no decoder, so the text shows ID 0.
         Video(d)->codecpar->codec_id = AV_CODEC_ID_NONE;
         return Nothing();
       },
       u"视频编解码器不受支持，编解码器ID: 0"},
      {"video size 0 by 0",
       [](Impl& d) {
         Video(d)->codecpar->width = 0;
         Video(d)->codecpar->height = 0;
         return Nothing();
       },
       u"视频流尺寸无效，宽: 0, 高: 0"},
      {"video height negative",
       [](Impl& d) {
         // Only the height changes, so the text shows the sample's width of 160. A negative size
         // counts as invalid, just like zero.
         Video(d)->codecpar->height = -5;
         return Nothing();
       },
       u"视频流尺寸无效，宽: 160, 高: -5"},
      {"video time base 0/0",
       [](Impl& d) {
         Video(d)->time_base = {0, 0};
         return Nothing();
       },
       u"视频流时间基无效"},
      {"video time base 1/0",
       [](Impl& d) {
         // A zero denominator alone is enough to fail, whatever the numerator.
         Video(d)->time_base = {1, 0};
         return Nothing();
       },
       u"视频流时间基无效"},
      {"video rates and bit rate are not looked at",
       [](Impl& d) {
         // Zero frame rates and bit rate pass. Only repair looks at them.
         Video(d)->avg_frame_rate = {0, 0};
         Video(d)->r_frame_rate = {0, 0};
         Video(d)->codecpar->bit_rate = 0;
         return Nothing();
       },
       u""},
      {"audio index out of range",
       [](Impl& d) {
         d.audioStreamIndex = 7;
         return Nothing();
       },
       u"音频流索引超出范围: 7"},
      {"audio stream null",
       [](Impl& d) { return Swap(d.inputCtx->streams[d.audioStreamIndex],
                                 static_cast<AVStream*>(nullptr)); },
       u"音频流指针无效"},
      {"audio parameters null",
       [](Impl& d) {
         return Swap(Audio(d)->codecpar, static_cast<AVCodecParameters*>(nullptr));
       },
       u"音频流编解码器参数无效"},
      {"audio codec without decoder",
       [](Impl& d) {
         // A probing placeholder, never decoded.
         Audio(d)->codecpar->codec_id = AV_CODEC_ID_PROBE;
         return Nothing();
       },
       u"音频编解码器不受支持，编解码器ID: " +
           testing::Utf16(std::to_string(AV_CODEC_ID_PROBE))},
      {"audio sample rate -1",
       [](Impl& d) {
         Audio(d)->codecpar->sample_rate = -1;
         return Nothing();
       },
       u"音频流采样率无效: -1"},
      {"audio time base and channels are not looked at",
       [](Impl& d) {
         // Zero channels and a 0/0 audio time base still pass validation.
         Audio(d)->time_base = {0, 0};
         Audio(d)->codecpar->ch_layout.nb_channels = 0;
         return Nothing();
       },
       u""},
      {"video fault comes before audio fault",
       [](Impl& d) {
         // With both streams broken, only the video text appears, so the video checks run first
         // and stop validation. The text shows the sample's height of 120.
         Video(d)->codecpar->width = 0;
         Audio(d)->codecpar->sample_rate = 0;
         return Nothing();
       },
       u"视频流尺寸无效，宽: 0, 高: 120"},
      {"video not chosen, audio fine",
       [](Impl& d) {
         // With no video chosen, a valid audio stream alone passes.
         d.videoStreamIndex = -1;
         return Nothing();
       },
       u""},
      {"neither stream chosen",
       [](Impl& d) {
         // Both -1 and AVERROR_STREAM_NOT_FOUND count as "not chosen".
         d.videoStreamIndex = -1;
         d.audioStreamIndex = AVERROR_STREAM_NOT_FOUND;
         return Nothing();
       },
       u"文件中没有找到有效的视频或音频流"},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.what);
    CVideoProcessor p;
    OpenSample(p);
    Impl& d = Peer::Record(p);
    const int video = d.videoStreamIndex;
    const int audio = d.audioStreamIndex;
    const std::function<void()> restore = c.change(d);
    std::u16string reason = u"before";
    EXPECT_EQ(Peer::ValidateInputStreams(p, reason), c.reason.empty());
    EXPECT_EQ(reason, c.reason.empty() ? u"before" : c.reason);
    d.videoStreamIndex = video;
    d.audioStreamIndex = audio;
    restore();
  }
}

// Without a context, and then with a context that has no streams, validation fails with its own
// text each time, and repair reports no change.
TEST_F(Input, ValidationWithoutContextOrStreams) {
  CVideoProcessor p;
  std::u16string reason;
  EXPECT_FALSE(Peer::ValidateInputStreams(p, reason));
  EXPECT_EQ(reason, u"输入格式上下文无效");
  EXPECT_FALSE(Peer::TryRepairInputStreams(p));

  Peer::Record(p).inputCtx = avformat_alloc_context();
  EXPECT_FALSE(Peer::ValidateInputStreams(p, reason));
  EXPECT_EQ(reason, u"输入文件没有任何媒体流");
  EXPECT_FALSE(Peer::TryRepairInputStreams(p));
}

// Frees any earlier bytes, then fills the whole buffer, padding included, with the padding byte
// before copying the given bytes in. Any check that reads past extradata_size would therefore see
// that byte.
void SetExtradata(AVCodecParameters& par, const std::vector<uint8_t>& bytes,
                  uint8_t padding) {
  av_freep(&par.extradata);
  par.extradata = static_cast<uint8_t*>(
      av_malloc(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memset(par.extradata, padding,
              bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  std::memcpy(par.extradata, bytes.data(), bytes.size());
  par.extradata_size = static_cast<int>(bytes.size());
}

// Gives size bytes of 0x11 with one 0xFF at index at, so the cases can probe exactly where the
// scan for 0xFF stops.
std::vector<uint8_t> BytesWithFFAt(size_t size, size_t at) {
  std::vector<uint8_t> bytes(size, 0x11);
  bytes[at] = 0xFF;
  return bytes;
}

TEST_F(Input, RepairFillsMissingParametersOnce) {
  CVideoProcessor p;
  OpenSample(p);
  Impl& d = Peer::Record(p);
  // A freshly opened sample needs nothing, so repair returns false.
  EXPECT_FALSE(Peer::TryRepairInputStreams(p)) << "nothing is missing";

  AVStream& video = *Video(d);
  AVStream& audio = *Audio(d);
  // Every value here counts as missing: a zero denominator, a zero numerator, a negative
  // denominator, a negative numerator, zero, and an emptied channel layout.
  video.time_base = {0, 0};
  video.avg_frame_rate = {0, 1};
  video.r_frame_rate = {25, -1};
  video.codecpar->bit_rate = 0;
  audio.time_base = {-1, 48000};
  audio.codecpar->sample_rate = 0;
  av_channel_layout_uninit(&audio.codecpar->ch_layout);
  EXPECT_TRUE(Peer::TryRepairInputStreams(p));

  // Worked result: the video time base becomes 1/90000. Both frame rates become 25/1. The bit rate
  // is width times height times 4, so 160*120*4 = 76800. The audio gets 1/48000, 48000 Hz and the
  // default two-channel layout.
  EXPECT_EQ(av_cmp_q(video.time_base, {1, 90000}), 0);
  EXPECT_EQ(av_cmp_q(video.avg_frame_rate, {25, 1}), 0);
  EXPECT_EQ(av_cmp_q(video.r_frame_rate, {25, 1}), 0);
  EXPECT_EQ(video.codecpar->bit_rate, 160 * 120 * 4);
  EXPECT_EQ(av_cmp_q(audio.time_base, {1, 48000}), 0);
  EXPECT_EQ(audio.codecpar->sample_rate, 48000);
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  EXPECT_EQ(av_channel_layout_compare(&audio.codecpar->ch_layout, &stereo), 0);
  std::u16string reason;
  EXPECT_TRUE(Peer::ValidateInputStreams(p, reason));
  EXPECT_FALSE(Peer::TryRepairInputStreams(p)) << "a second repair changes nothing";

  // Without a size there is no bit rate to estimate.
  video.codecpar->bit_rate = 0;
  // A zero width blocks the bit-rate estimate, so nothing changes and repair returns false.
  video.codecpar->width = 0;
  EXPECT_FALSE(Peer::TryRepairInputStreams(p));
  EXPECT_EQ(video.codecpar->bit_rate, 0);
}

// Shown rules: H.264 video bytes stay only when the first byte is 0x01. Other video is dropped for
// an 0xFF within its first ten bytes (index 9 drops, index 10 stays), and the 0xFF padding of a
// three-byte buffer is not read. Audio follows the same ten-byte rule and has no first-byte rule.
// Dropping empties the bytes and size, and makes repair return true.
TEST_F(Input, RepairDropsDoubtfulSetupBytes) {
  const struct {
    const char* what;
    bool audio;
    AVCodecID codec;
    std::vector<uint8_t> bytes;
    bool dropped;
  } cases[] = {
      {"H.264 record", false, AV_CODEC_ID_H264, {0x01, 0xFF, 0xFF, 0xFF}, false},
      {"H.264 start code", false, AV_CODEC_ID_H264, {0x00, 0x00, 0x00, 0x01},
       true},
      {"H.264 other first byte", false, AV_CODEC_ID_H264, {0x02, 0x64}, true},
      {"video 0xFF at 9", false, AV_CODEC_ID_MPEG4, BytesWithFFAt(20, 9), true},
      {"video 0xFF at 10", false, AV_CODEC_ID_MPEG4, BytesWithFFAt(20, 10),
       false},
      {"video of 3 bytes, 0xFF only beyond", false, AV_CODEC_ID_MPEG4,
       {0x11, 0x22, 0x33}, false},
      {"audio 0xFF at 0", true, AV_CODEC_ID_AAC, BytesWithFFAt(2, 0), true},
      {"audio 0xFF at 10", true, AV_CODEC_ID_AAC, BytesWithFFAt(11, 10), false},
      // Audio has no H.264 rule: a first byte of 0 stays.
      {"audio H.264-like", true, AV_CODEC_ID_H264, {0x00, 0x00, 0x01}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CVideoProcessor p;
    OpenSample(p);
    Impl& d = Peer::Record(p);
    AVCodecParameters& par = *(c.audio ? Audio(d) : Video(d))->codecpar;
    par.codec_id = c.codec;
    SetExtradata(par, c.bytes, 0xFF);
    EXPECT_EQ(Peer::TryRepairInputStreams(p), c.dropped);
    EXPECT_EQ(par.extradata == nullptr, c.dropped);
    EXPECT_EQ(par.extradata_size, c.dropped ? 0 : int(c.bytes.size()));
  }
}

TEST_F(Input, AudioRepairRunsWithoutVideoParameters) {
  CVideoProcessor p;
  OpenSample(p);
  Impl& d = Peer::Record(p);
  const std::function<void()> restore =
      Swap(Video(d)->codecpar, static_cast<AVCodecParameters*>(nullptr));
  Audio(d)->codecpar->sample_rate = 0;
  // Repair still fixes the audio when the video's parameters are null. The swap is undone before
  // the processor is destroyed.
  EXPECT_TRUE(Peer::TryRepairInputStreams(p));
  EXPECT_EQ(Audio(d)->codecpar->sample_rate, 48000);
  restore();
}

}  // namespace
}  // namespace tessor

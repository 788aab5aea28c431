// An encryption request from the outside: its exports, what it reports, the
// files it leaves on each way out and the texts of its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "encrypt_run_support.h"
#include "global_results.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor::testing {
namespace {

// A non-ASCII password makes each request pass through the UTF-8 to UTF-16 conversion.
constexpr char kPassword[] = "密码123";

using Report = ProgressReport;

// The text must leave room for its terminator: 511 units fit a 512-unit field, 512 do not. A
// failed assertion ends only this helper, and the calling test goes on.
void Fill(TessorChar* field, size_t units, const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  ASSERT_LT(text.size(), units);
  std::copy_n(text.data(), text.size(), field);
  field[text.size()] = 0;
}

class RunTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    outputDir_ = Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(outputDir_));
  }

  // Every request reports into reports_ through CollectProgress; a test that wants other reporting
  // replaces the callback afterwards.
  tagEncryptParams Request(const std::string& input,
                           bool deleteSource = false) {
    tagEncryptParams params{};
    Fill(params.inputPath, 512, input);
    Fill(params.outputDirectory, 512, outputDir_);
    Fill(params.password, 128, kPassword);
    params.deleteSourceFile = deleteSource;
    params.progressCallback = CollectProgress;
    params.userData = &reports_;
    return params;
  }

  std::string Sample(const std::string& name, bool videoOnly = false) {
    const std::string path = Path(name);
    EXPECT_TRUE(MakeSample(path, 1.0, videoOnly));
    return path;
  }

  // Looks only for the final name and the first two temporary names of an input called clip.mp4;
  // other files in the directory are not seen here.
  std::vector<std::string> OutputFiles() {
    std::vector<std::string> names;
    for (const char* name : {"clip.tessormp4", "clip000.mp4", "clip001.mp4"}) {
      if (Exists(outputDir_ + kPathSeparator + name)) names.push_back(name);
    }
    return names;
  }

  std::string outputDir_;
  std::vector<Report> reports_;
};

TEST_F(RunTest, SucceedsWithReportsFinalPathAndDigest) {
  const std::string input = Sample("clip.mp4");
  // This failed call sets the last error before the run, and the run's success leaves it in place,
  // as the check below shows.
  EXPECT_EQ(EncryptVideo(nullptr), 1);
  const tagEncryptParams params = Request(input);
  ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());

  const std::string finalPath = outputDir_ + kPathSeparator + "clip.tessormp4";
  EXPECT_EQ(Utf8(GetFinalOuptPath()), finalPath);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"clip.tessormp4"});
  // The digest of the last run must equal the MD5 of the final file as it lies on disk.
  EXPECT_EQ(Utf8(GetFileMD5()), Md5Hex(ReadFile(finalPath)));
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "参数不能为空");
  EXPECT_TRUE(Exists(input));

  // One second at 25 frames per second, with audio.
  const uint32_t total = 25 * 5;
  // At least a start report, one progress report and the two closing reports.
  ASSERT_GE(reports_.size(), 4u);
  EXPECT_EQ(reports_.front().current, 0u);
  EXPECT_EQ(reports_.front().total, 100u);
  EXPECT_EQ(reports_.front().message, "开始加密视频文件...");
  // The last two reports are the closing ones; those before them, after the first, are progress
  // reports on a scale of 100.
  const size_t closing = reports_.size() - 2;
  for (size_t i = 1; i < closing; ++i) {
    EXPECT_EQ(reports_[i].total, 100u);
    EXPECT_EQ(reports_[i].message, "正在加密...");
    // Progress must rise strictly from the second progress report on; the first may equal the
    // start report's 0.
    if (i > 1) EXPECT_GT(reports_[i].current, reports_[i - 1].current);
  }
  // The closing reports switch from the percent scale to a count, here 125 of 125.
  EXPECT_EQ(reports_[closing].current, total);
  EXPECT_EQ(reports_[closing].total, total);
  EXPECT_EQ(reports_[closing].message, "加密完成，正在最终化文件...");
  EXPECT_EQ(reports_.back().current, total);
  EXPECT_EQ(reports_.back().total, total);
  EXPECT_EQ(reports_.back().message, "加密完成，正在做文件校验...");
}

// Sparse zeros behind a fast-start MP4 make a large input that reads fast.
TEST_F(RunTest, InputsAbove2GiBSkipTheEstimate) {
  // Exactly 2 GiB still takes the normal path; one byte more takes the large-file path, whose
  // first report differs and whose total stays 100 rather than 125.
  const std::pair<uintmax_t, bool> cases[] = {{2147483648, false},
                                              {2147483649, true}};
  for (const auto& [size, large] : cases) {
    SCOPED_TRACE(size);
    const std::string input = Path("clip.mp4");
    ASSERT_TRUE(
        RunFfmpeg("-f lavfi -i testsrc=size=160x120:duration=1 "
                  "-f lavfi -i sine=duration=1 -movflags +faststart",
                  input));
    std::filesystem::resize_file(input, size);
    // The previous case's final file is removed, since an existing target would fail the run with
    // code 9.
    std::remove((outputDir_ + kPathSeparator + "clip.tessormp4").c_str());
    reports_.clear();
    const tagEncryptParams params = Request(input);
    ASSERT_EQ(EncryptVideo(&params), 0) << Utf8(GetLastErrorMessage());
    EXPECT_EQ(reports_.front().message,
              large ? "开始处理大文件..." : "开始加密视频文件...");
    EXPECT_EQ(reports_.back().total, large ? 100u : 25u * 5);
  }
}

TEST_F(RunTest, DeletesTheSourceOnlyAfterSuccess) {
  const std::string input = Sample("clip.mp4");
  const tagEncryptParams params = Request(input, true);
  ASSERT_EQ(EncryptVideo(&params), 0);
  EXPECT_FALSE(Exists(input));
}

// Alters the finished temporary output before it is read back, as a muxer
// that lost or rewrote data would leave it: cut in half, or one payload
// byte changed.
struct Alteration {
  std::string temporary;
  bool cut;
};

// The run calls this with each report; only the finalizing report acts, as it comes after the
// temporary output is written and before it is read back.
void AlterTheFinishedOutput(uint32_t, uint32_t, const TessorChar* message,
                            void* userData) {
  if (Utf8(message) != "加密完成，正在最终化文件...") return;
  const Alteration& alteration = *static_cast<const Alteration*>(userData);
  if (!alteration.cut) {
    ASSERT_TRUE(ChangeOnePayloadByte(alteration.temporary));
    return;
  }
  const std::filesystem::path file =
      std::filesystem::u8path(alteration.temporary);
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file, error);
  ASSERT_FALSE(error) << error.message();
  // Halves the file, for example 10000 bytes to 5000.
  std::filesystem::resize_file(file, size / 2, error);
  ASSERT_FALSE(error) << error.message();
}

// All four pairs of cut or changed with keeping or deleting the source must fail with code 11,
// leave the source byte for byte and leave the output directory empty.
TEST_F(RunTest, AnOutputThatDoesNotReadBackAsWrittenFailsAndKeepsTheSource) {
  const std::string input = Sample("clip.mkv");
  const std::string original = ReadFile(input);
  for (const bool cut : {false, true}) {
    for (const bool deleteSource : {false, true}) {
      SCOPED_TRACE(std::string(cut ? "cut" : "changed") +
                   (deleteSource ? ", deleting the source" : ""));
      // The run's first temporary name for clip.mkv, the file the callback alters.
      Alteration alteration{outputDir_ + kPathSeparator + "clip000.mkv", cut};
      tagEncryptParams params = Request(input, deleteSource);
      params.progressCallback = AlterTheFinishedOutput;
      params.userData = &alteration;
      // A processor of its own gives the last error of this run directly, without the exported
      // globals.
      CVideoProcessor processor;
      EXPECT_EQ(processor.EncryptVideoFile(&params), 11);
      const std::string text = Utf8(processor.GetLastError());
      // A cut file may fail in different ways while read back, so only the text's start is fixed;
      // a changed byte must give the exact text naming video stream 0 and h264.
      if (cut) {
        EXPECT_EQ(text.rfind("输出文件回读", 0), 0u) << text;
      } else {
        EXPECT_EQ(text,
                  "输出文件回读与写入的不一致: 视频流 0 (h264) "
                  "读回的数据与写入的不同（大小相同），已删除输出文件，"
                  "保留源文件");
      }
      EXPECT_EQ(ReadFile(input), original);
      EXPECT_EQ(DirectoryEntries(outputDir_), std::vector<std::string>{});
    }
  }
}

struct FailureCase {
  const char* name;  // of the input, made as an MP4
  bool audioOnly;
  bool missingOutput;
  int code;
  const char* text;  // the last error starts with it
};

// Each input is made with deleteSourceFile set, so the source surviving shows that a failure never
// deletes it.
TEST_F(RunTest, FailuresKeepTheSourceAndLeaveNoOutput) {
  const FailureCase cases[] = {
      {"clip.txt", false, false, 13, "不支持的文件格式: .txt"},
      {"clip", false, false, 13, "不支持的文件格式: "},
      {"tone.mp4", true, false, 4, "视频文件没有视频流"},
      {"clip.mp4", false, true, 9, "打开输出文件失败: "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Path(c.name);
    ASSERT_TRUE(c.audioOnly
                    ? RunFfmpeg("-f lavfi -i sine=duration=1 -f mp4", input)
                    : RunFfmpeg("-f lavfi -i testsrc=size=160x120:duration=1 "
                                "-f mp4",
                                input));
    tagEncryptParams params = Request(input, true);
    // The output directory is a path that does not exist, so opening the output fails with code 9.
    if (c.missingOutput) Fill(params.outputDirectory, 512, Path("missing"));
    EXPECT_EQ(EncryptVideo(&params), c.code);
    const std::string text = Utf8(GetLastErrorMessage());
    EXPECT_EQ(text.substr(0, std::string(c.text).size()), c.text) << text;
    // An input without an extension gives the prefix alone, with nothing after it.
    if (std::string(c.text) == "不支持的文件格式: ") {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_TRUE(Exists(input));
    EXPECT_TRUE(OutputFiles().empty());
  }
}

// H.264 and AAC under a program-stream name: its writer takes no AAC, and
// no length-prefixed H.264, whose parameter sets it has no place for.
TEST_F(RunTest, ProgramStreamTakesOnlyWhatItsWriterStores) {
  const struct {
    const char* container;
    int code;
    const char* text;
    std::vector<std::string> written;
  } cases[] = {
      {"mp4", 9, "输出格式不支持当前视频流", {}},
      {"mpegts", 0, "", {"clip.tessormpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.container);
    const std::string input = Path("clip.mpg");
    ASSERT_TRUE(
        RunFfmpeg("-f lavfi -i testsrc=size=160x120:duration=1 -f lavfi -i "
                  "sine=duration=1 -c:v libx264 -c:a aac -f " +
                      std::string(c.container),
                  input));
    const tagEncryptParams params = Request(input);
    ASSERT_EQ(EncryptVideo(&params), c.code);
    if (c.code != 0) EXPECT_EQ(Utf8(GetLastErrorMessage()), c.text);
    EXPECT_EQ(DirectoryEntries(outputDir_), c.written);
    EXPECT_TRUE(Exists(input));
    // Clears this case's output so the directory is empty again for the next case.
    std::remove((outputDir_ + "/clip.tessormpg").c_str());
  }
}

// The RealMedia muxer would label RealVideo 4.0 as 2.0. FFmpeg encodes no
// RealVideo 4.0, so an AVI names its MPEG-4 video so.
TEST_F(RunTest, RealVideoFourIsRefusedBeforeWriting) {
  const std::string input = Path("clip.rmvb");
  ASSERT_TRUE(RunFfmpeg(
      "-f lavfi -i testsrc=size=176x144:duration=1 -c:v mpeg4 -vtag XVID "
      "-f avi",
      input));
  // Every "XVID" tag in the AVI becomes "RV40"; the search resumes at the replaced place, where
  // "RV40" cannot match again.
  std::string bytes = ReadFile(input);
  for (size_t at = bytes.find("XVID"); at != std::string::npos;
       at = bytes.find("XVID", at)) {
    bytes.replace(at, 4, "RV40");
  }
  WriteFile(input, bytes);
  const tagEncryptParams params = Request(input, true);
  // The .rmvb name picks the RealMedia writer, which refuses the stream with code 9 before any
  // output file is created.
  EXPECT_EQ(EncryptVideo(&params), 9);
  EXPECT_EQ(Utf8(GetLastErrorMessage()),
            "无法写入RealVideo 3.0/4.0视频流: RealMedia封装器只能如实写入"
            "RV10/RV20");
  EXPECT_TRUE(DirectoryEntries(outputDir_).empty());
  EXPECT_TRUE(Exists(input));
}

// The AVI writer refuses a header for more than 100 streams, after the
// output file was opened: the run deletes what it created.
TEST_F(RunTest, AHeaderFailureLeavesTheOutputDirectoryAsItWas) {
  const std::string input = Path("clip.avi");
  std::string maps = " -map 0:v";
  // One video and 100 audio streams make 101, above the AVI writer's limit; the input is Matroska
  // under an .avi name, so the output uses the AVI writer.
  for (int i = 0; i < 100; ++i) maps += " -map 1:a";
  ASSERT_TRUE(RunFfmpeg(
      "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2 "
      "-f lavfi -i sine=duration=0.1:sample_rate=8000" +
          maps + " -c:v mpeg4 -c:a pcm_u8 -f matroska",
      input));
  const std::string original = ReadFile(input);
  const tagEncryptParams params = Request(input, true);
  // Code 10 comes from writing the header, after the output was opened; the directory must still
  // be empty and the source unchanged though deletion was asked for.
  EXPECT_EQ(EncryptVideo(&params), 10);
  EXPECT_EQ(Utf8(GetLastErrorMessage()),
            "写入输出文件失败 (Invalid argument)");
  EXPECT_EQ(DirectoryEntries(outputDir_), std::vector<std::string>{});
  EXPECT_TRUE(ReadFile(input) == original);
}

TEST_F(RunTest, ExistingTargetIsKeptAndTheTemporaryFileRemoved) {
  const std::string input = Sample("clip.mp4");
  const std::string target = outputDir_ + kPathSeparator + "clip.tessormp4";
  WriteFile(target, "earlier output");
  const tagEncryptParams params = Request(input, true);
  // An existing final name fails the run with code 9, keeps the earlier file's contents, removes
  // the temporary file and keeps the source.
  EXPECT_EQ(EncryptVideo(&params), 9);
  EXPECT_EQ(ReadFile(target), "earlier output");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"clip.tessormp4"});
  EXPECT_TRUE(Exists(input));
}

TEST_F(RunTest, RequestChecks) {
  const std::string input = Sample("clip.mp4", true);
  std::string longPassword;
  // 86 units fit the 128-unit field, so Fill passes and the refusal comes from the library.
  for (int i = 0; i < 86; ++i) longPassword += "密";
  struct {
    std::string input;
    std::string password;
    const char* text;
  } cases[] = {
      {"", kPassword, "输入文件路径为空"},
      {input, "", "密码不能为空"},
      {input, longPassword, "密码转换失败"},
  };
  for (const auto& c : cases) {
    tagEncryptParams params = Request(c.input);
    Fill(params.password, 128, c.password);
    EXPECT_EQ(EncryptVideo(&params), 1);
    EXPECT_EQ(Utf8(GetLastErrorMessage()), c.text);
  }
  // None of these checks reaches the point where reports begin.
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(EncryptVideo(nullptr), 1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "参数不能为空");
  // The EncryptVideoFile export refuses a null request with code 1 as well.
  EXPECT_EQ(EncryptVideoFile(nullptr), 1);
}

TEST_F(RunTest, HeldProcessorRunsAgainAndKeepsTheGlobalsAlone) {
  // Texts that no call below may write.
  g_lastErrorMessage = u"earlier failure";
  g_finalOutputPath = u"earlier output";
  CVideoProcessor* processor = CreateVideoProcessor();
  // A null processor and a null request both give 1 without touching the exported last error.
  EXPECT_EQ(VideoProcessor_EncryptVideo(nullptr, nullptr), 1);
  EXPECT_EQ(VideoProcessor_EncryptVideo(processor, nullptr), 1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "earlier failure");

  std::vector<Report> earlier;
  // The processor's own callback stays silent through both runs: each run reports through the
  // request's callback, here none.
  processor->SetProgressCallback(CollectProgress, &earlier);
  for (const char* name : {"first.mkv", "second.avi"}) {
    tagEncryptParams params = Request(Sample(name));
    params.progressCallback = nullptr;
    ASSERT_EQ(VideoProcessor_EncryptVideo(processor, &params), 0)
        << Utf8(processor->GetLastError());
    EXPECT_TRUE(Exists(Utf8(processor->GetFinalOuptPath())));
  }
  EXPECT_TRUE(earlier.empty());
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "earlier failure");
  EXPECT_EQ(Utf8(GetFinalOuptPath()), "earlier output");
  // The digest export follows the held processor's last output, unlike the exported last error and
  // final path, which keep their earlier texts.
  EXPECT_EQ(Utf8(GetFileMD5()),
            Md5Hex(ReadFile(Utf8(processor->GetFinalOuptPath()))));
  DestroyVideoProcessor(processor);
}

TEST_F(RunTest, BatchCountsEachFileAlone) {
  // A batch writes into the current directory.
  std::filesystem::current_path(Dir());
  const std::string good = Sample("good.mp4");
  const std::string bad = Path("bad.txt");
  WriteFile(bad, ReadFile(good));
  const HostString goodWide = HostText(good), badWide = HostText(bad);
  // 600 letters plus the directory exceed the 512-unit path field of a request.
  const HostString tooLong = HostText(Path(std::string(600, 'a') + ".mp4"));
  const HostString password = HostText(kPassword);

  EXPECT_EQ(BatchEncryptFiles(nullptr, 1, password.c_str(), nullptr, nullptr),
            1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "批处理参数错误");
  const TessorChar* one[] = {goodWide.c_str()};
  EXPECT_EQ(BatchEncryptFiles(one, 0, password.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(BatchEncryptFiles(one, 1, nullptr, nullptr, nullptr), 1);

  const TessorChar* files[] = {badWide.c_str(), goodWide.c_str()};
  // The batch returns 1 when any entry fails; the later success of good.mp4 leaves the text of
  // bad.txt's failure and sets the final path, relative to the current directory.
  EXPECT_EQ(
      BatchEncryptFiles(files, 2, password.c_str(), CollectProgress, &reports_),
      1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "不支持的文件格式: .txt");
  EXPECT_EQ(Utf8(GetFinalOuptPath()), "good.tessormp4");
  EXPECT_TRUE(Exists(Path("good.tessormp4")));
  EXPECT_TRUE(Exists(good));
  EXPECT_FALSE(reports_.empty());

  // Entries that do not fit the record fail alone.
  const TessorChar* unfit[] = {nullptr, tooLong.c_str()};
  // A null entry and a too-long entry each fail alone; the message left is the later entry's, the
  // too-long path.
  EXPECT_EQ(BatchEncryptFiles(unfit, 2, password.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "输入文件路径过长");
  const TessorChar* empty[] = {nullptr};
  // A null entry alone fails as an empty input path.
  EXPECT_EQ(BatchEncryptFiles(empty, 1, password.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(Utf8(GetLastErrorMessage()), "输入文件路径为空");
}

}  // namespace
}  // namespace tessor::testing

// A run asked to delete its source deletes only the file it opened and
// read: a file renamed onto the source's path meanwhile (an editor's save, a
// sync tool) or the source changed in place is kept, untouched, and the run
// still succeeds with an output of what it read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "platform.h"
#include "tessorlib.h"
#include "test_support.h"

namespace tessor {
namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "the same file";
constexpr char kNotice[] = "源文件在处理期间已被更改或替换，已保留源文件";
constexpr char kFinalising[] = "加密完成，正在最终化文件...";
constexpr char kEncrypting[] = "正在加密...";

// Does something to the source at the first report with the given text, and
// keeps every report.
struct Interference {
  std::string at;
  std::function<void()> change;
  bool done = false;
  std::vector<testing::ProgressReport> reports;
};

void Interfere(uint32_t current, uint32_t total, const TessorChar* message,
               void* userData) {
  auto& interference = *static_cast<Interference*>(userData);
  testing::CollectProgress(current, total, message, &interference.reports);
  if (interference.done || testing::Utf8(message) != interference.at) return;
  interference.done = true;
  interference.change();
}

class SourceIdentity : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    outputDir_ = Path("out");
    ASSERT_TRUE(fs::create_directory(outputDir_));
    input_ = Path("clip.mp4");
    ASSERT_TRUE(testing::MakeSample(input_, 1.0));
    read_ = Path("read.mp4");
    testing::WriteFile(read_, testing::ReadFile(input_));
  }

  // Puts another file (other, made beside the source) at the source's path.
  void RenameOnto(const std::string& other) const {
    testing::WriteFile(other, "another file's bytes");
    fs::rename(fs::u8path(other), fs::u8path(input_));
  }

  std::string outputDir_, input_;
  std::string read_;  // a copy of what the run reads
};

TEST_F(SourceIdentity, ASourceReplacedOrChangedDuringTheRunIsKept) {
  const fs::path path = fs::u8path(input_);
  const std::string original = testing::ReadFile(read_);
  const struct {
    const char* what;
    const char* at;
    std::function<void()> change;
    std::string left;  // the contents the source's path must hold after
    bool olderWrite;   // its last write time set back an hour
  } cases[] = {
      {"another file renamed onto it after the loop", kFinalising,
       [this] { RenameOnto(Path("saved.mp4")); }, "another file's bytes",
       false},
      {"bytes appended", kFinalising,
       [&] { testing::WriteFile(input_, original + "appended"); },
       original + "appended", false},
      {"its modification time changed", kFinalising,
       [&path] {
         fs::last_write_time(path,
                             fs::last_write_time(path) - std::chrono::hours(1));
       },
       original, true},
#ifndef _WIN32
      // Windows renames nothing onto a file that is open.
      {"another file renamed onto it during the loop", kEncrypting,
       [this] { RenameOnto(Path("saved.mp4")); }, "another file's bytes",
       false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(input_, original);
    const fs::file_time_type written = fs::last_write_time(path);
    Interference interference{c.at, c.change};
    tagEncryptParams params = testing::EncryptRequest(
        input_, outputDir_, kPassword, /*deleteSourceFile=*/true);
    params.progressCallback = Interfere;
    params.userData = &interference;
    CVideoProcessor processor;
    ASSERT_EQ(processor.EncryptVideoFile(&params), 0)
        << testing::Utf8(processor.GetLastError());
    ASSERT_TRUE(interference.done) << "no report " << c.at;

    EXPECT_TRUE(testing::Exists(input_)) << "the source was deleted";
    // Compared whole, so that a failure does not print the media bytes.
    EXPECT_TRUE(testing::ReadFile(input_) == c.left) << "the file was changed";
    if (c.olderWrite && testing::Exists(input_)) {
      EXPECT_TRUE(fs::last_write_time(path) == written - std::chrono::hours(1));
    }
    EXPECT_EQ(testing::Utf8(processor.GetLastError()), kNotice);
    ASSERT_FALSE(interference.reports.empty());
    EXPECT_EQ(interference.reports.back().message, kNotice);
    const std::string output =
        testing::Utf8(processor.GetFinalOuptPath().c_str());
    EXPECT_TRUE(testing::PayloadsRoundTrip(read_, output, kPassword));
    fs::remove(fs::u8path(output));
  }
}

}  // namespace
}  // namespace tessor

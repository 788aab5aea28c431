// Every damaged file a user may hand over gets an answer from the table with
// a text, in bounded time, without a change to the file; an encryption that
// succeeds carries every readable packet, and a failed one leaves at most
// its temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "damaged_files.h"
#include "encrypt_run_support.h"
#include "encrypted_round_trip.h"
#include "tessorlib.h"
#include "test_support.h"
#ifndef _WIN32
#include "tmpfs_mount.h"
#endif

namespace tessor {
namespace testing {
// Names the cases in test listings.
void PrintTo(Damage damage, std::ostream* os) { *os << DamageName(damage); }
}  // namespace testing

namespace {

using testing::Damage;

constexpr char kPassword[] = "damaged";
// Far beyond what a file of a few seconds needs, short of a hang.
constexpr std::chrono::seconds kBound(30);

struct Container {
  const char* extension;
  // Another container's extension, for the same bytes.
  const char* wrongExtension;
};

void PrintTo(const Container& container, std::ostream* os) {
  *os << container.extension;
}

constexpr Container kContainers[] = {
    {".mp4", ".mkv"}, {".mkv", ".avi"}, {".avi", ".flv"},
    {".flv", ".mpg"}, {".mpg", ".asf"}, {".asf", ".mp4"},
};

constexpr Damage kDamages[] = {
    Damage::kZeroBytes,      Damage::kHeaderOnly,     Damage::kCutInsideHeader,
    Damage::kCutInTheMiddle, Damage::kOnePacketShort, Damage::kBitFlips,
    Damage::kRandomBytes,    Damage::kWrongExtension,
};

template <typename Work>
std::chrono::steady_clock::duration Timed(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

void ExpectFailureText(int code) {
  if (code != Success) {
    EXPECT_NE(GetLastErrorMessage()[0], 0) << "code " << code;
  }
}

class DamagedInput
    : public testing::ScratchDir,
      public ::testing::WithParamInterface<std::tuple<Container, Damage>> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    const auto [container, damage] = GetParam();
    const std::string good = Path(std::string("good") + container.extension);
    ASSERT_TRUE(testing::MakeSample(good));
    testing::PacketArea area;
    ASSERT_TRUE(testing::FindPacketArea(good, area));
    extension_ = damage == Damage::kWrongExtension ? container.wrongExtension
                                                   : container.extension;
    input_ = Path("clip" + extension_);
    outputDir_ = Path("out");
    ASSERT_TRUE(std::filesystem::create_directory(outputDir_));
    content_ = testing::Damaged(testing::ReadFile(good), damage, area);
    testing::WriteFile(input_, content_);
  }

  void ExpectSourceUnchanged() {
    // Compared whole, so that a failure does not print the media bytes.
    EXPECT_TRUE(testing::ReadFile(input_) == content_) << "the source changed";
  }

  std::string extension_, input_, outputDir_, content_;
};

TEST_P(DamagedInput, EncryptionAnswersAndLeavesOnlyWhatItMay) {
  const tagEncryptParams params =
      testing::EncryptRequest(input_, outputDir_, kPassword);
  int code = -1;
  EXPECT_LT(Timed([&] { code = EncryptVideo(&params); }), kBound);

  const std::set<int> returned = {
      Success,       InvalidParameter,  OpenInputFailed,    StreamInfoFailed,
      NoVideoStream, OutOfMemory,       CreateOutputFailed, WriteHeaderFailed,
      EncryptFailed, UnsupportedFormat, InvalidInputFile};
  EXPECT_TRUE(returned.count(code)) << "code " << code;
  ExpectFailureText(code);
  ExpectSourceUnchanged();

  const std::vector<std::string> left = testing::DirectoryEntries(outputDir_);
  const std::string finalName = testing::FinalName("clip", extension_);
  if (code == Success) {
    EXPECT_EQ(left, std::vector<std::string>{finalName});
    EXPECT_TRUE(testing::PayloadsRoundTrip(input_, outputDir_ + "/" + finalName,
                                           kPassword));
    return;
  }
  // Whatever stage failed, the run deleted what it had created.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_P(DamagedInput, FileInfoAnswersOrFillsTheRecord) {
  tagVideoFileInfo info;
  std::memset(&info, 0xA5, sizeof info);
  int code = -1;
  const testing::HostString path = testing::HostText(input_);
  EXPECT_LT(Timed([&] { code = GetVideoFileInfo(path.c_str(), &info); }),
            kBound);

  EXPECT_TRUE(code >= Success && code <= NoVideoStream) << "code " << code;
  ExpectFailureText(code);
  ExpectSourceUnchanged();
  if (code == Success) {
    EXPECT_EQ(info.fileSize, static_cast<int64_t>(content_.size()));
    EXPECT_NE(info.formatName[0], 0);
  } else {
    const tagVideoFileInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0)
        << "a failure leaves the record all zero";
  }
}

TEST_P(DamagedInput, KeyFrameCountAnswers) {
  int count = -7;
  int code = -1;
  const testing::HostString path = testing::HostText(input_);
  EXPECT_LT(Timed([&] { code = GetVideoKeyFrameCount(path.c_str(), &count); }),
            kBound);

  EXPECT_TRUE(code >= Success && code <= NoVideoStream) << "code " << code;
  ExpectFailureText(code);
  ExpectSourceUnchanged();
  if (code == Success) {
    EXPECT_GE(count, 0);
  } else {
    EXPECT_EQ(count, 0);
  }
}

std::string CaseName(
    const ::testing::TestParamInfo<std::tuple<Container, Damage>>& info) {
  const auto [container, damage] = info.param;
  return std::string(container.extension + 1) + "_" +
         testing::DamageName(damage);
}

using DamagedHeader = testing::ScratchDir;

// The muxer would reserve index room for the duration the header claims.
#ifndef _WIN32  // the harm is bounded by a file system of the test's own
TEST_F(DamagedHeader, AbsurdFrameDurationIsWrittenAtTheSizeOfACopy) {
  const std::string good = Path("good.avi");
  ASSERT_TRUE(testing::MakeSample(good));
  std::string content;
  ASSERT_TRUE(
      testing::WithAbsurdAviFrameDuration(testing::ReadFile(good), content));
  const std::string input = Path("clip.avi");
  testing::WriteFile(input, content);
  const std::string outputDir = Path("out");
  ASSERT_TRUE(std::filesystem::create_directory(outputDir));
  // Bounds the harm of a run that reserves what the header claims.
  const testing::TmpfsMount mount(outputDir, 64 << 20, /*readOnly=*/false);
  if (!mount.mounted()) GTEST_SKIP() << mount.error();

  const tagEncryptParams params =
      testing::EncryptRequest(input, outputDir, kPassword);
  ASSERT_EQ(EncryptVideo(&params), Success)
      << testing::Utf8(GetLastErrorMessage());
  const std::string output =
      outputDir + "/" + testing::FinalName("clip", ".avi");
  EXPECT_LT(testing::ReadFile(output).size(), 2 * content.size());
  EXPECT_TRUE(testing::PayloadsRoundTrip(input, output, kPassword));
}
#endif

INSTANTIATE_TEST_SUITE_P(Containers, DamagedInput,
                         ::testing::Combine(::testing::ValuesIn(kContainers),
                                            ::testing::ValuesIn(kDamages)),
                         CaseName);

}  // namespace
}  // namespace tessor

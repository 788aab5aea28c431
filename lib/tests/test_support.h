// Shared by the unit tests: a scratch directory per test and media fixtures
// generated with the ffmpeg program.
#ifndef TESSOR_TEST_SUPPORT_H
#define TESSOR_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessorlib.h"

struct AVMD5;

namespace tessor::testing {

// What the platform's file calls answer for a name that is taken and for
// one that is missing.
#ifdef _WIN32
constexpr int kNameTaken = 183;  // ERROR_ALREADY_EXISTS
constexpr int kNameMissing = 2;  // ERROR_FILE_NOT_FOUND
#else
constexpr int kNameTaken = EEXIST;
constexpr int kNameMissing = ENOENT;
#endif

// A fresh directory for one test, removed afterwards.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // name inside the directory, joined as the library joins paths.
  std::string Path(const std::string& name) const;
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  std::string startDir_;  // a test may move into dir_; it is left again
};

// Runs `ffmpeg -y -loglevel error <arguments> <output>`; true on success.
// With TESSOR_FIXTURES set to a directory, the native build keeps every file
// it makes there, and the Windows build, which cannot run ffmpeg, takes the
// file from there instead.
bool RunFfmpeg(const std::string& arguments, const std::string& output);

// What `ffprobe -v error <arguments> <input>` prints, kept in and taken
// from the same store as RunFfmpeg's files.
std::string RunFfprobe(const std::string& arguments, const std::string& input);

// A few seconds of test video (and tone, unless videoOnly) in output's
// container, chosen by its extension.
bool MakeSample(const std::string& output, double seconds = 2.0,
                bool videoOnly = false);

#ifndef _WIN32
// Runs call on a thread of its own; false when it has not returned within a
// few seconds. Such a call is taken to wait in an open of the FIFO at fifo,
// and writers open it until the call returns, so that a regression fails the
// test instead of hanging the suite.
bool ReturnsPromptly(const std::string& fifo,
                     const std::function<void()>& call);
#endif

// Changes one byte in the middle of the first video payload of the media
// file at path, in place, as a muxer that rewrote it would; its size stays.
// False when no such payload is found.
bool ChangeOnePayloadByte(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

// FFmpeg's MD5, so that expected digests do not come from the code under
// test (the library digests with Crypto++).
class IndependentMd5 {
 public:
  IndependentMd5();
  void Update(const std::string& bytes);
  std::string Hex();

 private:
  std::unique_ptr<::AVMD5, void (*)(::AVMD5*)> context_;
};
std::string Md5Hex(const std::string& bytes);

std::u16string Utf16(const std::string& utf8);
std::u16string Utf16(const TessorChar* text);
std::string Utf8(const std::u16string& utf16);
std::string Utf8(const TessorChar* text);

// Texts in the host's form (wchar_t on Windows), for the exports.
using HostString = std::basic_string<TessorChar>;
HostString HostText(const std::string& utf8);
#ifdef _WIN32
std::string Utf8(const HostString& text);
#endif

struct ProgressReport {
  uint32_t current;
  uint32_t total;
  std::string message;  // UTF-8
  void* userData;
};
// A progress callback that appends every report to the
// std::vector<ProgressReport> given as its user data.
void CollectProgress(uint32_t current, uint32_t total,
                     const TessorChar* message, void* userData);

}  // namespace tessor::testing

#endif

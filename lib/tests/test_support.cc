#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

#include "platform.h"

namespace tessor::testing {

void ScratchDir::SetUp() {
  char pattern[] = "/tmp/tessor_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  char* start = getcwd(nullptr, 0);
  ASSERT_NE(start, nullptr);
  startDir_ = start;
  std::free(start);
}

void ScratchDir::TearDown() {
  if (!startDir_.empty()) EXPECT_EQ(chdir(startDir_.c_str()), 0);
  if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
}

bool RunFfmpeg(const std::string& arguments, const std::string& output) {
  const std::string command = "ffmpeg -nostdin -y -loglevel error " +
                              arguments + " '" + output + "'";
  return std::system(command.c_str()) == 0;
}

bool MakeSample(const std::string& output, double seconds, bool videoOnly) {
  const std::string duration = std::to_string(seconds);
  std::string arguments =
      "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + duration;
  if (!videoOnly) {
    arguments += " -f lavfi -i sine=frequency=440:duration=" + duration;
  }
  return RunFfmpeg(arguments, output);
}

bool ReturnsPromptly(const std::string& fifo,
                     const std::function<void()>& call) {
  using namespace std::chrono_literals;
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(10s) == std::future_status::ready) return true;
  // A writer that comes and goes lets a waiting open return and its reads
  // end at once.
  do {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
  } while (done.wait_for(100ms) != std::future_status::ready);
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::u16string Utf16(const std::string& utf8) { return Utf8ToWide(utf8); }
std::string Utf8(const std::u16string& utf16) { return WideToUtf8(utf16); }

void CollectProgress(uint32_t current, uint32_t total,
                     const TessorChar* message, void* userData) {
  static_cast<std::vector<ProgressReport>*>(userData)->push_back(
      {current, total, Utf8(message), userData});
}

}  // namespace tessor::testing

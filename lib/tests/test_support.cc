#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#endif

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include "ffmpeg_ptr.h"
#include "host_text.h"
#include "local_file.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace tessor::testing {
namespace {

// The scratch directory of the running test, "" between tests.
std::string g_scratchDir;

// A command's arguments with the scratch directory, which differs from run
// to run and between the platforms, replaced by a fixed mark, whichever
// separator follows it.
std::string FixtureKey(std::string arguments, const std::string& extension) {
  for (const char separator : {'/', '\\'}) {
    const std::string scratch = g_scratchDir + separator;
    for (size_t at = g_scratchDir.empty() ? std::string::npos
                                          : arguments.find(scratch);
         at != std::string::npos; at = arguments.find(scratch, at)) {
      arguments.replace(at, scratch.size(), "@scratch@/");
    }
  }
  return Md5Hex(arguments) + extension;
}

std::string ExtensionOf(const std::string& path) {
  return fs::u8path(path).extension().u8string();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files in the scratch directory that a command names besides its last
// output: one ffmpeg call may write several. The arguments of -i are its
// inputs.
std::vector<std::string> FurtherOutputs(const std::string& arguments) {
  std::vector<std::string> outputs;
  if (g_scratchDir.empty()) return outputs;
  for (size_t at = arguments.find(g_scratchDir); at != std::string::npos;
       at = arguments.find(g_scratchDir, at + 1)) {
    const std::string before = arguments.substr(0, at);
    if (EndsWith(before, "-i ") || EndsWith(before, "-i '")) continue;
    const size_t end = arguments.find_first_of("' ", at);
    outputs.push_back(arguments.substr(at, end - at));
  }
  return outputs;
}

// Where one of those is kept.
std::string FurtherOutputKey(const std::string& arguments,
                             const std::string& output) {
  return FixtureKey(arguments + " > " + output, ExtensionOf(output));
}

// ffprobe's reading of input, kept in the store as a text file.
std::string ProbeKey(const std::string& arguments, const std::string& input) {
  return FixtureKey("ffprobe " + arguments + " " + input, ".txt");
}

// Where the files made by ffmpeg are kept for the Windows build, which
// cannot run the ffmpeg program: "" when none is given.
std::string FixtureStore() {
  const char* store = std::getenv("TESSOR_FIXTURES");
  return store == nullptr ? std::string() : std::string(store);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  return fs::copy_file(fs::u8path(from), fs::u8path(to),
                       fs::copy_options::overwrite_existing, error);
}

#ifdef _WIN32
// No ffmpeg or ffprobe program here: the native suite, run first with the
// same store, left what this command makes. "" when it did not.
std::string StoredFixture(const std::string& key, const std::string& command) {
  const std::string kept = FixtureStore() + "/" + key;
  if (!Exists(kept)) {
    ADD_FAILURE() << "no fixture " << kept << " for: " << command
                  << " (run the native tests with TESSOR_FIXTURES first)";
    return std::string();
  }
  return kept;
}

bool MakeWithFfmpeg(const std::string& arguments, const std::string& output) {
  // A first pass writes only its log, which the stored second pass does not
  // need.
  if (output == "/dev/null") return true;
  const std::string kept = StoredFixture(
      FixtureKey(arguments, ExtensionOf(output)), "ffmpeg " + arguments);
  if (kept.empty() || !CopyFile(kept, output)) return false;
  // A name that the native run found no file under (a prefix of pass log
  // files) was not kept.
  for (const std::string& further : FurtherOutputs(arguments)) {
    const std::string stored =
        FixtureStore() + "/" + FurtherOutputKey(arguments, further);
    if (Exists(stored) && !CopyFile(stored, further)) return false;
  }
  return true;
}

std::string ProbeWithFfprobe(const std::string& arguments,
                             const std::string& input) {
  const std::string kept = StoredFixture(ProbeKey(arguments, input),
                                         "ffprobe " + arguments + " " + input);
  return kept.empty() ? std::string() : ReadFile(kept);
}
#else
// Puts what write makes under key in the store, when there is one, for the
// Windows build. Renamed into place whole: tests running at once may make
// the same file.
bool KeepInStore(const std::string& key,
                 const std::function<bool(const std::string&)>& write) {
  const std::string store = FixtureStore();
  if (store.empty()) return true;
  const std::string kept = store + "/" + key;
  const std::string partial = kept + "." + std::to_string(getpid());
  std::error_code error;
  fs::create_directories(store, error);
  return write(partial) && std::rename(partial.c_str(), kept.c_str()) == 0;
}

bool MakeWithFfmpeg(const std::string& arguments, const std::string& output) {
  const std::string command =
      "ffmpeg -nostdin -y -loglevel error " + arguments + " '" + output + "'";
  if (std::system(command.c_str()) != 0) return false;
  // A first pass that writes to /dev/null leaves nothing to keep.
  std::error_code error;
  if (!fs::is_regular_file(fs::u8path(output), error)) return true;
  const auto copyOf = [](const std::string& file) {
    return [file](const std::string& partial) { return CopyFile(file, partial); };
  };
  bool kept =
      KeepInStore(FixtureKey(arguments, ExtensionOf(output)), copyOf(output));
  for (const std::string& further : FurtherOutputs(arguments)) {
    if (fs::is_regular_file(fs::u8path(further), error)) {
      kept = KeepInStore(FurtherOutputKey(arguments, further), copyOf(further)) &&
             kept;
    }
  }
  return kept;
}

std::string ProbeWithFfprobe(const std::string& arguments,
                             const std::string& input) {
  const std::string command =
      "ffprobe -v error " + arguments + " '" + input + "'";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"),
                                                   pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof(buffer), pipe.get())) out += buffer;
  const bool kept =
      KeepInStore(ProbeKey(arguments, input), [&](const std::string& partial) {
        std::ofstream file(fs::u8path(partial), std::ios::binary);
        return static_cast<bool>(file << out);
      });
  EXPECT_TRUE(kept) << "cannot keep the reading of " << input;
  return out;
}
#endif

}  // namespace

void ScratchDir::SetUp() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  fs::path dir;
  do {
    dir = base / ("tessor_test_" + std::to_string(random()));
  } while (!fs::create_directory(dir));
  dir_ = dir.u8string();
  g_scratchDir = dir_;
  startDir_ = fs::current_path().u8string();
}

void ScratchDir::TearDown() {
  g_scratchDir.clear();
  std::error_code error;
  if (!startDir_.empty()) {
    fs::current_path(fs::u8path(startDir_), error);
    EXPECT_FALSE(error) << "cannot return to " << startDir_;
  }
  if (!dir_.empty()) fs::remove_all(fs::u8path(dir_), error);
}

std::string ScratchDir::Path(const std::string& name) const {
  return dir_ + kPathSeparator + name;
}

bool RunFfmpeg(const std::string& arguments, const std::string& output) {
  return MakeWithFfmpeg(arguments, output);
}

std::string RunFfprobe(const std::string& arguments, const std::string& input) {
  return ProbeWithFfprobe(arguments, input);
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

#ifndef _WIN32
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
#endif

bool ChangeOnePayloadByte(const std::string& path) {
  // Bytes from the payload's middle, to be found in the file.
  constexpr int kMark = 32;
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return false;
  raw->flags |= AVFMT_FLAG_NOPARSE;
  if (OpenLocalInput(&raw, path, nullptr) != 0) return false;
  const InputContextPtr context(raw);
  const PacketPtr packet(av_packet_alloc());
  std::string mark;
  while (mark.empty() && packet && av_read_frame(raw, packet.get()) >= 0) {
    const AVMediaType type =
        raw->streams[packet->stream_index]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && packet->size >= 2 * kMark) {
      mark.assign(reinterpret_cast<const char*>(packet->data) +
                      packet->size / 2 - kMark / 2,
                  kMark);
    }
    av_packet_unref(packet.get());
  }
  std::string bytes = ReadFile(path);
  const size_t at = mark.empty() ? std::string::npos : bytes.find(mark);
  if (at == std::string::npos) return false;
  bytes[at + kMark / 2] ^= 0x01;
  WriteFile(path, bytes);
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(fs::u8path(path), std::ios::binary) << content;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::u8path(path), error);
}

IndependentMd5::IndependentMd5()
    : context_(av_md5_alloc(), [](AVMD5* md5) { av_free(md5); }) {
  av_md5_init(context_.get());
}

void IndependentMd5::Update(const std::string& bytes) {
  av_md5_update(context_.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                bytes.size());
}

std::string IndependentMd5::Hex() {
  uint8_t digest[16];
  av_md5_final(context_.get(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

std::string Md5Hex(const std::string& bytes) {
  IndependentMd5 md5;
  md5.Update(bytes);
  return md5.Hex();
}

std::u16string Utf16(const std::string& utf8) { return Utf8ToWide(utf8); }
std::u16string Utf16(const TessorChar* text) {
  return std::u16string(FromHost(text));
}
std::string Utf8(const std::u16string& utf16) { return WideToUtf8(utf16); }
std::string Utf8(const TessorChar* text) { return Utf8(Utf16(text)); }

HostString HostText(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  return HostString(text.begin(), text.end());
}
#ifdef _WIN32
std::string Utf8(const HostString& text) { return Utf8(text.c_str()); }
#endif

void CollectProgress(uint32_t current, uint32_t total,
                     const TessorChar* message, void* userData) {
  static_cast<std::vector<ProgressReport>*>(userData)->push_back(
      {current, total, Utf8(message), userData});
}

}  // namespace tessor::testing

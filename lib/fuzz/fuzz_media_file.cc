/*
 * Lays out each fuzz input inside one temporary directory per process: a file named "clip" plus an
 * extension picked by the first byte, holding the remaining bytes, and an "out" directory beside
 * it. EncryptRequest fills a request record from those paths. SourceUnchanged and
 * OnlyFinalOutputLeft judge a finished run by rereading the input and listing the output
 * directory. The process root silences FFmpeg and caps file sizes before any file is written, and
 * each instance removes its files when destroyed, so later inputs reuse the same names.
 */
#include "fuzz_media_file.h"

#include <stdlib.h>
#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_check.h"
#include "platform.h"

namespace tessor::fuzz {
namespace {

constexpr const char* kExtensions[] = {
    ".mp4",  ".avi", ".mkv", ".mov",  ".wmv", ".flv", ".mpeg", ".mpg",
    ".rmvb", ".dat", ".3gp", ".3gpp", ".m4v", ".asf", ".vob"};

// A damaged input can make a muxer reserve gigabytes for an index; beyond
// this bound a write fails like a full disk instead of filling the machine's.
constexpr rlim_t kFileSizeBound = 64 << 20;

// Once per fuzzing process: FFmpeg keeps quiet about the damage it meets,
// and one directory keeps parallel jobs apart.
class ProcessRoot {
 public:
  ProcessRoot() {
    av_log_set_level(AV_LOG_QUIET);
    // Without ignoring SIGXFSZ, a write past the size limit would kill the process with a signal
    // instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{kFileSizeBound, kFileSizeBound};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) std::abort();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessor_fuzz_XXXXXX")
            .string();
    // mkdtemp replaces the XXXXXX in place, so pattern's own buffer ends up holding the created
    // directory's name.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ProcessRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Root() {
  // Built on the first call and destroyed at exit, which removes the whole directory tree.
  static const ProcessRoot root;
  return root.Path();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <size_t N>
void CopyText(const std::u16string& text, TessorChar (&field)[N]) {
  // Strictly less than N leaves room for the terminating zero written after the copy.
  Require(text.size() < N, "the scratch paths fit the record");
  text.copy(field, text.size());
  field[text.size()] = 0;
}

}  // namespace

FuzzMediaFile::FuzzMediaFile(const uint8_t* data, size_t size) {
  const char* extension = kExtensions[0];
  if (size > 0) {
    // A first byte of 17 with fifteen extensions picks index 2, ".mkv"; empty input keeps ".mp4"
    // and writes an empty file.
    extension = kExtensions[data[0] % std::size(kExtensions)];
    content_.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  }
  input_ = Root() + "/clip" + extension;
  outputDir_ = Root() + "/out";
  std::filesystem::create_directory(outputDir_);
  std::ofstream(input_, std::ios::binary) << content_;
  finalName_ = std::string("clip.tessor") + (extension + 1);
  inputPath_ = Utf8ToWide(input_);
}

FuzzMediaFile::~FuzzMediaFile() {
  std::error_code ignored;
  std::filesystem::remove_all(outputDir_, ignored);
  std::filesystem::remove(input_, ignored);
}

tagEncryptParams FuzzMediaFile::EncryptRequest(
    const std::u16string& password) const {
  tagEncryptParams params{};
  CopyText(inputPath_, params.inputPath);
  CopyText(Utf8ToWide(outputDir_), params.outputDirectory);
  CopyText(password, params.password);
  return params;
}

bool FuzzMediaFile::SourceUnchanged() const {
  return ReadAll(input_) == content_;
}

bool FuzzMediaFile::OnlyFinalOutputLeft() const {
  std::filesystem::directory_iterator entries(outputDir_), end;
  // True only when the directory holds exactly one entry and its name is finalName_; an empty
  // directory fails the first test.
  return entries != end && entries->path().filename() == finalName_ &&
         ++entries == end;
}

}  // namespace tessor::fuzz

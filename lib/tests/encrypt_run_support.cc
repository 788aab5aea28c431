/*
 * Builds encryption requests from UTF-8 texts and predicts the file names a run leaves in its
 * output directory. EncryptRequest fills each fixed-size text field through CopyText, which
 * truncates rather than fails. TemporaryName and FinalName are pure string rules that tests
 * compare with directory listings.
 */
#include "encrypt_run_support.h"

#include <algorithm>
#include <filesystem>

#include "platform.h"

namespace tessor::testing {
namespace {

// Copies at most N - 1 UTF-16 units and always writes a terminator, so an overlong text is cut
// rather than refused: with N = 4, "abcdef" becomes "abc" followed by 0.
template <size_t N>
void CopyText(const std::string& utf8, TessorChar (&field)[N]) {
  const std::u16string text = Utf8ToWide(utf8);
  const size_t units = std::min(text.size(), N - 1);
  std::copy_n(text.data(), units, field);
  field[units] = 0;
}

}  // namespace

tagEncryptParams EncryptRequest(const std::string& input,
                                const std::string& outputDirectory,
                                const std::string& password,
                                bool deleteSourceFile) {
  tagEncryptParams params{};
  params.deleteSourceFile = deleteSourceFile;
  CopyText(input, params.inputPath);
  CopyText(outputDirectory, params.outputDirectory);
  CopyText(password, params.password);
  return params;
}

// The error_code form of the iterator throws nothing, so a missing directory gives an empty list
// instead of an exception.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A ".dat" input gets an ".mp4" temporary; any other keeps its own extension: ("clip", ".mkv")
// gives "clip000.mkv".
std::string TemporaryName(const std::string& base,
                          const std::string& extension) {
  return base + "000" + (extension == ".dat" ? ".mp4" : extension);
}

// Drops the extension's dot and prefixes "tessor": ("clip", ".mp4") gives "clip.tessormp4".
std::string FinalName(const std::string& base, const std::string& extension) {
  return base + ".tessor" + extension.substr(1);
}

}  // namespace tessor::testing

// Lays fuzzer bytes down as an input video under one of the fifteen supported
// extensions, chosen by the first byte, next to an empty output directory.
#ifndef TESSOR_FUZZ_MEDIA_FILE_H
#define TESSOR_FUZZ_MEDIA_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessorlib.h"

namespace tessor::fuzz {

class FuzzMediaFile {
 public:
  FuzzMediaFile(const uint8_t* data, size_t size);
  // Removes the input and whatever the run left in the output directory.
  ~FuzzMediaFile();
  FuzzMediaFile(const FuzzMediaFile&) = delete;
  FuzzMediaFile& operator=(const FuzzMediaFile&) = delete;

  const std::u16string& InputPath() const { return inputPath_; }
  // A request to encrypt the input into the output directory.
  tagEncryptParams EncryptRequest(const std::u16string& password) const;
  bool SourceUnchanged() const;
  // The final name a successful run must leave, and nothing else.
  bool OnlyFinalOutputLeft() const;

 private:
  std::string content_;
  std::string input_;
  std::string outputDir_;
  std::string finalName_;
  std::u16string inputPath_;
};

}  // namespace tessor::fuzz

#endif

// The media record and the key-frame estimate of arbitrary bytes under a
// supported extension: each answers a code of the table, with a text when it
// fails, and a successful estimate is never negative.
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_media_file.h"
#include "tessorlib.h"

namespace {

using tessor::fuzz::Require;

void CheckResult(int code) {
  Require(code >= Success && code <= InvalidInputFile, "a code of the table");
  if (code != Success) {
    Require(GetLastErrorMessage()[0] != 0, "a failure leaves a text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tessor::fuzz::FuzzMediaFile file(data, size);
  const TessorChar* path = file.InputPath().c_str();

  CleanupTessor();  // forgets the previous input's text
  tagVideoFileInfo info{};
  CheckResult(GetVideoFileInfo(path, &info));

  CleanupTessor();
  int count = -1;
  const int code = GetVideoKeyFrameCount(path, &count);
  CheckResult(code);
  Require(code != Success || count >= 0, "a key-frame count is not negative");
  Require(file.SourceUnchanged(), "the source is never changed");
  return 0;
}

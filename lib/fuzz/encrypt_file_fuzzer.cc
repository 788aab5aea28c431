// A whole encryption run of arbitrary bytes under a supported extension: it
// answers a code of the table, with a text when it fails, never changes the
// source, and a success leaves exactly the final file behind.
extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "fuzz_media_file.h"
#include "tessorlib.h"

namespace {

using tessor::fuzz::Require;

void CopyText(const std::u16string& text, TessorChar* field, size_t units) {
  Require(text.size() < units, "the scratch paths fit the record");
  text.copy(field, text.size());
  field[text.size()] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tessor::fuzz::FuzzMediaFile file(data, size);
  tagEncryptParams params{};
  CopyText(file.InputPath(), params.inputPath, std::size(params.inputPath));
  CopyText(file.OutputDirectory(), params.outputDirectory,
           std::size(params.outputDirectory));
  CopyText(u"fuzz", params.password, std::size(params.password));

  CleanupTessor();  // forgets the previous input's text
  const int code = EncryptVideo(&params);
  Require(code >= Success && code <= InvalidInputFile, "a code of the table");
  if (code != Success) {
    Require(GetLastErrorMessage()[0] != 0, "a failure leaves a text");
  } else {
    Require(file.OnlyFinalOutputLeft(), "success leaves the final file only");
  }
  Require(file.SourceUnchanged(), "the source is never changed");
  return 0;
}

// A whole encryption run of arbitrary bytes under a supported extension: it
// answers a code of the table, with a text when it fails, never changes the
// source, and a success leaves exactly the final file behind.
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_media_file.h"
#include "tessorlib.h"

using tessor::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tessor::fuzz::FuzzMediaFile file(data, size);
  const tagEncryptParams params = file.EncryptRequest(u"fuzz");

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

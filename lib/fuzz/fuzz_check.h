// The fuzz targets' assertion: a broken promise must end the run as a crash,
// so that libFuzzer keeps the input that caused it.
#ifndef TESSOR_FUZZ_CHECK_H
#define TESSOR_FUZZ_CHECK_H

namespace tessor::fuzz {

// Prints what was promised and aborts when it does not hold.
void Require(bool holds, const char* promise);

}  // namespace tessor::fuzz

#endif

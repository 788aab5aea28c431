/*
 * Ends a fuzz run with a printed promise and an abort when a check fails.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace tessor::fuzz {

void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace tessor::fuzz

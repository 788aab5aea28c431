#include "xxh3_update_avx2.h"

// A second copy of xxHash under names of its own, so that its AVX2 code
// never stands in for the portable copy's functions.
#define XXH_STATIC_LINKING_ONLY
#define XXH_IMPLEMENTATION
#define XXH_NAMESPACE tessor_avx2_
#include <xxhash.h>

#ifndef __AVX2__
#error "this file must be compiled with AVX2 enabled"
#endif

namespace tessor {

void Xxh3UpdateAvx2(XXH3_state_s* state, const void* data, size_t size) {
  XXH3_64bits_update(state, data, size);
}

}  // namespace tessor

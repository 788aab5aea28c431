// XXH3's streaming update built for AVX2 (this file's source alone is
// compiled with -mavx2): call it only where the processor has AVX2.
#ifndef TESSOR_XXH3_UPDATE_AVX2_H
#define TESSOR_XXH3_UPDATE_AVX2_H

#include <cstddef>

struct XXH3_state_s;

namespace tessor {

void Xxh3UpdateAvx2(XXH3_state_s* state, const void* data, size_t size);

}  // namespace tessor

#endif

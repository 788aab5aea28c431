// Counts made from a duration and a rate (frames, key frames), computed on
// integers: a floating-point product gives 59.999… for an exact 60 on one
// processor and 60 on another, and a count must not depend on the build.
#ifndef TESSOR_TRUNCATED_COUNT_H
#define TESSOR_TRUNCATED_COUNT_H

#include <cstdint>

namespace tessor {

// value × numerator ÷ denominator, exactly, truncated toward zero: 0 when
// that is not above 0 (or the denominator is 0), INT_MAX when it is beyond
// an int. value is no AV_NOPTS_VALUE.
int TruncatedCount(int64_t value, int64_t numerator, int64_t denominator);

}  // namespace tessor

#endif

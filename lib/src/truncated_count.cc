#include "truncated_count.h"

#include <climits>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace tessor {

int TruncatedCount(int64_t value, int64_t numerator, int64_t denominator) {
  if (value == 0 || numerator == 0 || denominator == 0) return 0;
  const bool negative =
      ((value < 0) != (numerator < 0)) != (denominator < 0);
  if (negative) return 0;
  // av_rescale_rnd multiplies through 128 bits, but wants the factor and
  // the divisor positive; a value of either sign it takes itself.
  if (numerator < 0) numerator = -numerator, value = -value;
  if (denominator < 0) denominator = -denominator, value = -value;
  const int64_t count =
      av_rescale_rnd(value, numerator, denominator, AV_ROUND_ZERO);
  // INT64_MIN is its answer to a quotient beyond 64 bits.
  if (count == INT64_MIN || count > INT_MAX) return INT_MAX;
  return static_cast<int>(count);
}

}  // namespace tessor

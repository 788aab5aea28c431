// A running 64-bit digest (XXH3) of bytes given in pieces: the pieces'
// boundaries do not change it. Every payload of a run is digested twice (as
// written and as read back), so on processors with AVX2 the bytes go
// through XXH3's AVX2 kernel, about twice as fast as its SSE2 one; both give
// the same digests.
#ifndef TESSOR_PAYLOAD_DIGEST_H
#define TESSOR_PAYLOAD_DIGEST_H

#include <cstddef>
#include <cstdint>
#include <memory>

struct XXH3_state_s;

namespace tessor {

// The kernels a digest may take.
using Xxh3Update = void (*)(XXH3_state_s* state, const void* data,
                            size_t size);
Xxh3Update PortableXxh3Update();
// Null when the processor has no AVX2.
Xxh3Update Avx2Xxh3Update();

class PayloadDigest {
 public:
  // With the fastest kernel this processor has.
  PayloadDigest();
  explicit PayloadDigest(Xxh3Update update);
  ~PayloadDigest();
  PayloadDigest(const PayloadDigest& other);
  PayloadDigest& operator=(const PayloadDigest& other);

  void Add(const uint8_t* data, size_t size);
  uint64_t Value() const;

 private:
  struct StateFree {
    void operator()(XXH3_state_s* state) const;
  };
  std::unique_ptr<XXH3_state_s, StateFree> state_;
  Xxh3Update update_;
};

}  // namespace tessor

#endif

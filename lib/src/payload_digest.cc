#include "payload_digest.h"

#include <new>

#define XXH_STATIC_LINKING_ONLY
#define XXH_IMPLEMENTATION
#include <xxhash.h>

#include "xxh3_update_avx2.h"

namespace tessor {
namespace {

void PortableUpdate(XXH3_state_s* state, const void* data, size_t size) {
  XXH3_64bits_update(state, data, size);
}

// Both kernels keep the state alike, so the choice never changes a digest.
// It is made for each digest, not kept in a guarded static: with one, every
// load and free of the DLL left some 30 KB behind in its host.
Xxh3Update BestUpdate() {
  const Xxh3Update avx2 = Avx2Xxh3Update();
  return avx2 != nullptr ? avx2 : PortableUpdate;
}

}  // namespace

Xxh3Update PortableXxh3Update() { return PortableUpdate; }

Xxh3Update Avx2Xxh3Update() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? Xxh3UpdateAvx2 : nullptr;
}

void PayloadDigest::StateFree::operator()(XXH3_state_s* state) const {
  XXH3_freeState(state);
}

PayloadDigest::PayloadDigest() : PayloadDigest(BestUpdate()) {}

PayloadDigest::PayloadDigest(Xxh3Update update)
    : state_(XXH3_createState()), update_(update) {
  if (state_ == nullptr) throw std::bad_alloc();
  XXH3_64bits_reset(state_.get());
}

PayloadDigest::~PayloadDigest() = default;

PayloadDigest::PayloadDigest(const PayloadDigest& other)
    : PayloadDigest(other.update_) {
  XXH3_copyState(state_.get(), other.state_.get());
}

PayloadDigest& PayloadDigest::operator=(const PayloadDigest& other) {
  XXH3_copyState(state_.get(), other.state_.get());
  update_ = other.update_;
  return *this;
}

void PayloadDigest::Add(const uint8_t* data, size_t size) {
  if (size > 0) update_(state_.get(), data, size);
}

uint64_t PayloadDigest::Value() const {
  return XXH3_64bits_digest(state_.get());
}

}  // namespace tessor

/*
 * Derives an AES-256 key and a 16-byte initial counter block from a password, and XORs payloads
 * with the counter-mode keystream they give. CAESEncryption keys its counter mode once and serves
 * both directions through Transform, growing one shared keystream buffer as payloads grow.
 * CVideoAESCommon owns one behind IEncryption after InitializeEncryption and applies it to a
 * packet's bytes from an offset on.
 */
#include "cipher.h"

#include <cryptopp/misc.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <exception>

#include "platform.h"

namespace tessor {
namespace {

// Two salts keep the key and the counter block apart, each the output of its own hash of the same
// password.
constexpr char kKeySalt[] = "KQ_MUNT_8613";
constexpr char kCounterSalt[] = "KQ_PW_MUNT_8613";

// Hashes password + salt; the concatenation lives in wiped memory.
void HashWithSalt(const std::string& password, const char* salt,
                  size_t saltLength, CryptoPP::SecByteBlock& digest) {
  CryptoPP::SecByteBlock input(password.size() + saltLength);
  std::copy(password.begin(), password.end(), input.begin());
  std::copy(salt, salt + saltLength, input.begin() + password.size());
  CryptoPP::SHA256 hash;
  digest.resize(CryptoPP::SHA256::DIGESTSIZE);
  hash.CalculateDigest(digest, input, input.size());
}

void DeriveFromPasswordAlone(const std::string& password, uint8_t key[32],
                             uint8_t iv[16]) {
  const size_t length = password.size();
  // Each key byte is its index plus the addend, XORed with the password cycled by i % length, so
  // the password must be non-empty; for "ab", key[0] = 0x5A ^ 0x61 = 0x3B.
  for (size_t i = 0; i < 32; ++i) {
    key[i] = static_cast<uint8_t>(i + kFallbackKeyAddend) ^
             static_cast<uint8_t>(password[i % length]);
  }
  for (size_t i = 0; i < 16; ++i) {
    // The subtraction wraps in eight bits: for "ab", iv[0] = 0xCD ^ 0x61 = 0xAC.
    iv[i] = static_cast<uint8_t>(i - kFallbackIvSubtrahend) ^
            static_cast<uint8_t>(password[i % length]);
  }
}

}  // namespace

void DeriveKeyAndIV(const std::string& password, uint8_t key[32],
                    uint8_t iv[16]) {
  try {
    CryptoPP::SecByteBlock digest;
    HashWithSalt(password, kKeySalt, sizeof(kKeySalt) - 1, digest);
    std::copy(digest.begin(), digest.begin() + 32, key);
    // HashWithSalt resizes the reused digest; the counter block keeps the first 16 of its 32
    // bytes.
    HashWithSalt(password, kCounterSalt, sizeof(kCounterSalt) - 1, digest);
    std::copy(digest.begin(), digest.begin() + 16, iv);
  } catch (...) {
    // The fallback rewrites both outputs whole, so no mix of the two derivations remains.
    DeriveFromPasswordAlone(password, key, iv);
  }
}

void WipeString(std::string& text) {
  WipeMemory(&text[0], text.capacity());
}

void WipeMemory(void* data, size_t size) {
  CryptoPP::SecureWipeBuffer(static_cast<CryptoPP::byte*>(data), size);
}

CAESEncryption::CAESEncryption(const std::string& password)
    : m_key{}, m_iv{}, m_keyReady(false) {
  if (!m_keyReady) {
    DeriveKeyAndIV(password, m_key, m_iv);
    m_counterMode.SetKeyWithIV(m_key, sizeof(m_key), m_iv, sizeof(m_iv));
    m_keyReady = true;
  }
}

CAESEncryption::~CAESEncryption() {
  CryptoPP::SecureWipeBuffer(m_key, sizeof(m_key));
  CryptoPP::SecureWipeBuffer(m_iv, sizeof(m_iv));
}

bool CAESEncryption::Encrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
                             uint32_t* outLen) {
  return Transform(in, inLen, out, outLen, "AES加密失败");
}

bool CAESEncryption::Decrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
                             uint32_t* outLen) {
  return Transform(in, inLen, out, outLen, "AES解密失败");
}

uint32_t CAESEncryption::GetOutputSize(uint32_t inputSize) {
  return inputSize;
}

// Counter mode is its own inverse, so both directions are this one routine;
// only their failure texts differ.
// Doubling keeps the cost of payloads that grow a little at a time linear.
void CAESEncryption::ExtendKeystream(size_t size) {
  // Grows at least to double: 1000 bytes asked for 1500 become 2000, asked for 5000 become 5000;
  // New keeps no old contents, so the whole buffer is made again.
  m_keystream.New(std::max(size, 2 * m_keystream.size()));
  std::fill(m_keystream.begin(), m_keystream.end(), 0);
  // Encrypting zeros from the rewound counter leaves the bare keystream, the same bytes each call
  // XORs from its start.
  m_counterMode.Resynchronize(m_iv, sizeof(m_iv));
  m_counterMode.ProcessData(m_keystream.data(), m_keystream.data(),
                            m_keystream.size());
}

bool CAESEncryption::Transform(const uint8_t* in, uint32_t inLen, uint8_t* out,
                               uint32_t* outLen, const char* failurePrefix) {
  if (!m_keyReady || in == nullptr || out == nullptr || outLen == nullptr) {
    return false;
  }
  // A too-small output reports the needed length and fails, so the caller can retry: 100 input
  // bytes with room for 64 set *outLen to 100.
  if (*outLen < inLen) {
    *outLen = inLen;
    return false;
  }
  try {
    // Every call starts again at the initial counter block, which is what
    // stored files rely on.
    if (m_keystream.size() < inLen) ExtendKeystream(inLen);
    CryptoPP::xorbuf(out, in, m_keystream.data(), inLen);
    *outLen = inLen;
    return true;
  } catch (const CryptoPP::Exception& e) {
    DebugOutput(std::string(failurePrefix) + " - CryptoPP异常: ");
    DebugOutput(e.what());
    DebugOutput("\n");
  } catch (const std::exception& e) {
    DebugOutput(std::string(failurePrefix) + " - 标准异常: ");
    DebugOutput(e.what());
    DebugOutput("\n");
  } catch (...) {
    DebugOutput(std::string(failurePrefix) + " - 未知异常\n");
  }
  return false;
}

CVideoAES::~CVideoAES() = default;

bool CVideoAESCommon::InitializeEncryption(const std::string& password) {
  if (password.empty()) return false;
  try {
    m_encryption = std::make_unique<CAESEncryption>(password);
    m_ready = true;
    return true;
  } catch (...) {
    m_ready = false;
    return false;
  }
}

bool CVideoAESCommon::EncryptPacketData(uint8_t* data, uint32_t size,
                                        uint32_t offset) {
  return TransformPacketData(data, size, offset, true);
}

bool CVideoAESCommon::DecryptPacketData(uint8_t* data, uint32_t size,
                                        uint32_t offset) {
  return TransformPacketData(data, size, offset, false);
}

bool CVideoAESCommon::TransformPacketData(uint8_t* data, uint32_t size,
                                          uint32_t offset, bool encrypt) {
  if (!m_encryption || data == nullptr || size == 0) return false;
  // An offset at or past the end leaves nothing to change and succeeds: offset 20 on 100 bytes
  // transforms the last 80 in place.
  if (offset >= size) return true;
  try {
    uint32_t length = size - offset;
    uint8_t* range = data + offset;
    // length is both input length and output room, so Transform's size check passes; the range
    // meets keystream byte 0 whatever the offset.
    return encrypt ? m_encryption->Encrypt(range, length, range, &length)
                   : m_encryption->Decrypt(range, length, range, &length);
  } catch (...) {
    return false;
  }
}

}  // namespace tessor

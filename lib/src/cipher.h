// The content cipher: AES-256 in counter mode under a key and initial
// counter block derived from the password.
#ifndef TESSOR_CIPHER_H
#define TESSOR_CIPHER_H

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tessor {

// Used only when hashing itself throws; every password still yields a key.
constexpr uint8_t kFallbackKeyAddend = 0x5A;
constexpr uint8_t kFallbackIvSubtrahend = 0x33;

void DeriveKeyAndIV(const std::string& password, uint8_t key[32],
                    uint8_t iv[16]);

// Overwrites a string's whole buffer, so that a secret does not linger in
// memory that is freed or reused.
void WipeString(std::string& text);
void WipeMemory(void* data, size_t size);

class IEncryption {
 public:
  virtual ~IEncryption() = default;
  virtual bool Encrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t* outLen) = 0;
  virtual bool Decrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t* outLen) = 0;
  virtual uint32_t GetOutputSize(uint32_t inputSize) = 0;
};

class CAESEncryption : public IEncryption {
 public:
  explicit CAESEncryption(const std::string& password);
  ~CAESEncryption() override;
  CAESEncryption(const CAESEncryption&) = delete;
  CAESEncryption& operator=(const CAESEncryption&) = delete;

  bool Encrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
               uint32_t* outLen) override;
  bool Decrypt(const uint8_t* in, uint32_t inLen, uint8_t* out,
               uint32_t* outLen) override;
  uint32_t GetOutputSize(uint32_t inputSize) override;

 private:
  friend class CAESEncryptionTestPeer;
  bool Transform(const uint8_t* in, uint32_t inLen, uint8_t* out,
                 uint32_t* outLen, const char* failurePrefix);

  uint8_t m_key[32];
  uint8_t m_iv[16];
  bool m_keyReady;
  // Makes m_keystream at least size bytes long.
  void ExtendKeystream(size_t size);

  // Keyed once and rewound to m_iv for every call: a packet then costs no
  // key schedule and no filter chain. Crypto++ wipes its key schedule.
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption m_counterMode;
  // Every call starts at m_iv, so every call XORs the same keystream: it is
  // made once, as long as the longest payload yet, and each call costs only
  // the XOR. Crypto++ wipes it when it is replaced or freed.
  CryptoPP::SecByteBlock m_keystream;
};

class CVideoAES {
 public:
  CVideoAES() = default;
  virtual ~CVideoAES();
  CVideoAES(const CVideoAES&) = delete;
  CVideoAES& operator=(const CVideoAES&) = delete;

  std::unique_ptr<IEncryption> m_encryption;
  bool m_ready = false;
};

class CVideoAESCommon : public CVideoAES {
 public:
  CVideoAESCommon() = default;
  ~CVideoAESCommon() override = default;

  bool InitializeEncryption(const std::string& password);
  bool EncryptPacketData(uint8_t* data, uint32_t size, uint32_t offset);
  bool DecryptPacketData(uint8_t* data, uint32_t size, uint32_t offset);
  void ScrambleAudioData(uint8_t* data, uint32_t size, int type);

  // Leading bytes of a video payload left in clear by the partial types.
  const int32_t m_videoClearBytes = 20;
  // First payload byte the partial audio scramble changes.
  const int32_t m_audioScrambleStart = 10;

 private:
  bool TransformPacketData(uint8_t* data, uint32_t size, uint32_t offset,
                           bool encrypt);
};

}  // namespace tessor

#endif

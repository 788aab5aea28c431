#include "cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace tessor {

// Reaches the key material, which nothing outside the cipher may read.
class CAESEncryptionTestPeer {
 public:
  static const uint8_t* Key(const CAESEncryption& c) { return c.m_key; }
  static const uint8_t* Iv(const CAESEncryption& c) { return c.m_iv; }
  static size_t KeyOffset(const CAESEncryption& c) {
    return reinterpret_cast<const uint8_t*>(c.m_key) -
           reinterpret_cast<const uint8_t*>(&c);
  }
  static size_t IvOffset(const CAESEncryption& c) {
    return reinterpret_cast<const uint8_t*>(c.m_iv) -
           reinterpret_cast<const uint8_t*>(&c);
  }
};

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sha256(const std::string& text) {
  Bytes digest(SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
         digest.data());
  return digest;
}

// The keystream of AES-256-CTR from OpenSSL: an implementation independent
// of the one under test.
Bytes OpenSslKeystream(const std::string& password, size_t length) {
  const Bytes key = Sha256(password + "KQ_MUNT_8613");
  const Bytes iv = Sha256(password + "KQ_PW_MUNT_8613");
  Bytes zeros(length), out(length + 16);
  int written = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(ctx, out.data(), &written, zeros.data(),
                    static_cast<int>(length));
  EVP_CIPHER_CTX_free(ctx);
  out.resize(length);
  return out;
}

Bytes Pattern(size_t length) {
  Bytes data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

TEST(DeriveKeyAndIV, MatchesSha256OfPasswordAndSalts) {
  for (const std::string password : {"x", "secret", "密码很长的密码"}) {
    uint8_t key[32], iv[16];
    DeriveKeyAndIV(password, key, iv);
    const Bytes expectedKey = Sha256(password + "KQ_MUNT_8613");
    const Bytes expectedIv = Sha256(password + "KQ_PW_MUNT_8613");
    EXPECT_EQ(Bytes(key, key + 32), expectedKey) << password;
    EXPECT_EQ(Bytes(iv, iv + 16), Bytes(expectedIv.begin(), expectedIv.begin() + 16))
        << password;

    CAESEncryption cipher(password);
    EXPECT_EQ(0, std::memcmp(CAESEncryptionTestPeer::Key(cipher), key, 32));
    EXPECT_EQ(0, std::memcmp(CAESEncryptionTestPeer::Iv(cipher), iv, 16));
  }
}

TEST(CAESEncryption, EncryptIsXorWithTheAes256CtrKeystream) {
  CAESEncryption cipher("secret");
  for (size_t length : {size_t{0}, size_t{1}, size_t{16}, size_t{37}, size_t{4096}}) {
    // One spare byte, so that even the empty case passes real buffers.
    const Bytes plain = Pattern(length + 1);
    Bytes out(length + 1);
    uint32_t outLen = static_cast<uint32_t>(length);
    ASSERT_TRUE(cipher.Encrypt(plain.data(), static_cast<uint32_t>(length),
                               out.data(), &outLen));
    EXPECT_EQ(outLen, length);
    const Bytes stream = OpenSslKeystream("secret", length);
    for (size_t i = 0; i < length; ++i) {
      ASSERT_EQ(out[i], plain[i] ^ stream[i]) << "length " << length << " byte " << i;
    }
  }
}

TEST(CAESEncryption, RefusesMissingBuffersAndTooSmallCapacity) {
  CAESEncryption cipher("secret");
  Bytes in = Pattern(10), out(10, 0xEE);
  uint32_t outLen = 10;
  EXPECT_FALSE(cipher.Encrypt(nullptr, 10, out.data(), &outLen));
  EXPECT_FALSE(cipher.Encrypt(in.data(), 10, nullptr, &outLen));

  outLen = 9;
  EXPECT_FALSE(cipher.Encrypt(in.data(), 10, out.data(), &outLen));
  EXPECT_EQ(outLen, 10u) << "the size needed is reported";
  EXPECT_EQ(out, Bytes(10, 0xEE)) << "nothing is written";
}

TEST(CAESEncryption, DecryptRestoresAndAnotherPasswordDiffers) {
  CAESEncryption right("secret"), wrong("Secret");
  const Bytes plain = Pattern(100);
  Bytes data = plain;
  uint32_t len = 100;
  ASSERT_TRUE(right.Encrypt(data.data(), 100, data.data(), &len));
  EXPECT_NE(data, plain);
  Bytes other = data;
  ASSERT_TRUE(wrong.Decrypt(other.data(), 100, other.data(), &len));
  EXPECT_NE(other, plain);
  ASSERT_TRUE(right.Decrypt(data.data(), 100, data.data(), &len));
  EXPECT_EQ(data, plain);
}

TEST(CAESEncryption, DestructorZeroesAll48KeyBytes) {
  alignas(CAESEncryption) unsigned char storage[sizeof(CAESEncryption)];
  auto* cipher = new (storage) CAESEncryption("secret");
  const size_t keyOffset = CAESEncryptionTestPeer::KeyOffset(*cipher);
  const size_t ivOffset = CAESEncryptionTestPeer::IvOffset(*cipher);
  ASSERT_NE(Bytes(storage + keyOffset, storage + keyOffset + 32), Bytes(32, 0));
  cipher->~CAESEncryption();
  EXPECT_EQ(Bytes(storage + keyOffset, storage + keyOffset + 32), Bytes(32, 0));
  EXPECT_EQ(Bytes(storage + ivOffset, storage + ivOffset + 16), Bytes(16, 0));
}

TEST(CVideoAESCommon, PacketOffsetsAndTheFixedKeystream) {
  CVideoAESCommon holder;
  ASSERT_TRUE(holder.InitializeEncryption("secret"));
  EXPECT_TRUE(holder.m_ready);
  const Bytes stream = OpenSslKeystream("secret", 64);
  const Bytes plain = Pattern(20);

  Bytes whole = plain;
  ASSERT_TRUE(holder.EncryptPacketData(whole.data(), 20, 0));
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(whole[i], plain[i] ^ stream[i]);

  Bytes last = plain;
  ASSERT_TRUE(holder.EncryptPacketData(last.data(), 20, 19));
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 19), Bytes(plain.begin(), plain.begin() + 19));
  EXPECT_EQ(last[19], plain[19] ^ stream[0]) << "the keystream starts at the offset";

  Bytes none = plain;
  EXPECT_TRUE(holder.EncryptPacketData(none.data(), 20, 20));
  EXPECT_EQ(none, plain);

  Bytes again = plain;
  ASSERT_TRUE(holder.EncryptPacketData(again.data(), 20, 0));
  EXPECT_EQ(again, whole) << "every packet starts again at the initial counter";
  ASSERT_TRUE(holder.DecryptPacketData(again.data(), 20, 0));
  EXPECT_EQ(again, plain);
}

// The holder's keyed cipher serves packet after packet: a packet whose
// length leaves part of a keystream block unused, or one of the other
// direction, must not shift the keystream of the next.
TEST(CVideoAESCommon, ConsecutivePacketsOfMixedSizesMatchFreshCiphers) {
  CVideoAESCommon reused;
  ASSERT_TRUE(reused.InitializeEncryption("secret"));
  const Bytes stream = OpenSslKeystream("secret", 1000);
  bool encrypt = true;
  for (uint32_t size : {5u, 37u, 1u, 16u, 1000u, 3u, 33u, 21u, 17u}) {
    for (uint32_t offset : {0u, 20u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes from " +
                   std::to_string(offset));
      const Bytes plain = Pattern(size);
      Bytes expected = plain;
      for (uint32_t i = offset; i < size; ++i)
        expected[i] ^= stream[i - offset];

      Bytes data = plain;
      ASSERT_TRUE(encrypt
                      ? reused.EncryptPacketData(data.data(), size, offset)
                      : reused.DecryptPacketData(data.data(), size, offset));
      EXPECT_EQ(data, expected);
      encrypt = !encrypt;

      CVideoAESCommon fresh;
      ASSERT_TRUE(fresh.InitializeEncryption("secret"));
      Bytes alone = plain;
      ASSERT_TRUE(fresh.EncryptPacketData(alone.data(), size, offset));
      EXPECT_EQ(alone, data);
    }
  }
}

TEST(CVideoAESCommon, RefusesWithoutCipherDataOrPayload) {
  CVideoAESCommon holder;
  uint8_t byte = 1;
  EXPECT_FALSE(holder.EncryptPacketData(&byte, 1, 0)) << "no cipher yet";
  EXPECT_FALSE(holder.InitializeEncryption(""));
  EXPECT_FALSE(holder.m_ready);
  ASSERT_TRUE(holder.InitializeEncryption("a"));
  EXPECT_FALSE(holder.EncryptPacketData(nullptr, 1, 0));
  EXPECT_FALSE(holder.EncryptPacketData(&byte, 0, 0));
}

TEST(CVideoAESCommon, SecondInitializationReplacesTheKey) {
  CVideoAESCommon holder;
  ASSERT_TRUE(holder.InitializeEncryption("first"));
  ASSERT_TRUE(holder.InitializeEncryption("second"));
  Bytes data = Pattern(32);
  const Bytes plain = data;
  ASSERT_TRUE(holder.EncryptPacketData(data.data(), 32, 0));
  const Bytes stream = OpenSslKeystream("second", 32);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(data[i], plain[i] ^ stream[i]);
  EXPECT_EQ(holder.m_videoClearBytes, 20);
  EXPECT_EQ(holder.m_audioScrambleStart, 10);
}

}  // namespace
}  // namespace tessor

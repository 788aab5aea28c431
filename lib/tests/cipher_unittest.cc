/*
 * Tests the password cipher against outside references. The key and initial counter come from a
 * table of recorded SHA-256 derivations. The expected output is XOR with an AES-256-CTR keystream
 * made by OpenSSL, or by Crypto++ on Windows, after that engine has passed NIST's vectors. The
 * tests cover CAESEncryption's buffer rules and key wiping. They also cover CVideoAESCommon's
 * per-packet encryption, where each packet restarts at the initial counter from a given byte
 * offset and a reused holder must match a fresh one.
 */
#include "cipher.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#else
#include <openssl/evp.h>
#include <openssl/sha.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace tessor {

// Reaches the key material, which nothing outside the cipher may read.
class CAESEncryptionTestPeer {
 public:
  // Key and Iv point straight at the cipher's arrays; the two offsets let a test read those arrays
  // from raw storage after the object is destroyed.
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

Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  // Takes two hex digits at a time; an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  return bytes;
}

// The key (SHA-256 of the password and "KQ_MUNT_8613") and the initial
// counter block (the first half of SHA-256 of the password and
// "KQ_PW_MUNT_8613") of every password used here, as recorded from OpenSSL:
// the Windows build has no OpenSSL, and the native one checks the table.
struct Derivation {
  std::string password;
  const char* key;
  const char* iv;
};
const Derivation kDerivations[] = {
    {"x", "9872c814e45ffc563473a0485c9a94490172454909067afc32ba95194e25fa6d",
     "1eeaa2c0559fc369a60dba9d52a4e98b"},
    {"secret",
     "0c883d2076ab6d0c933692d9f8281a97fe85123a5f75f088c7f7cac97182f6fd",
     "1d884bfd275598494f3d8c8f69bcb2bd"},
    {"密码很长的密码",
     "29a48ba9a699f6519321bb72810eeb9e5e0c1f95c0153c84f83a65b1808f6d0c",
     "fdd71aecd3af671fa99310622144885e"},
    {"first",
     "aa74d5b1fb9338b6ef9dd85d73d8f60d9c4fe7339719cb6706fbcd8987370e54",
     "a90315025dcca3641a28c40a10e666de"},
    {"second",
     "23b1b306d50612664b4ee2088c8cde9d370697f70a623f1250498fa997ecae5e",
     "9ec778536cb7c648053d5df4dd1b71cc"},
};

// An unknown password fails the test but still returns the first entry, so the caller gets a valid
// reference and goes on.
const Derivation& DerivationOf(const std::string& password) {
  for (const Derivation& d : kDerivations) {
    if (d.password == password) return d;
  }
  ADD_FAILURE() << "no recorded key for " << password;
  return kDerivations[0];
}

// AES-256-CTR from an engine checked against NIST's vectors below: OpenSSL,
// independent of the code under test; on Windows, Crypto++ alone, keyed with
// the recorded key.
Bytes ReferenceCtr(const Bytes& key, const Bytes& iv, const Bytes& in) {
  // Sixteen spare bytes give the engine room past the input; the vector is cut back to the input's
  // length before it is returned.
  Bytes out(in.size() + 16);
#ifdef _WIN32
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr(key.data(), key.size(),
                                                    iv.data());
  ctr.ProcessData(out.data(), in.data(), in.size());
#else
  int written = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(ctx, out.data(), &written, in.data(),
                    static_cast<int>(in.size()));
  EVP_CIPHER_CTX_free(ctx);
#endif
  out.resize(in.size());
  return out;
}

// Encrypting zeros yields the keystream itself, since CTR output is input XOR keystream.
Bytes ReferenceKeystream(const std::string& password, size_t length) {
  const Derivation& d = DerivationOf(password);
  return ReferenceCtr(FromHex(d.key), FromHex(d.iv), Bytes(length));
}

Bytes Pattern(size_t length) {
  Bytes data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

// NIST SP 800-38A, F.5.5 (CTR-AES256.Encrypt) and F.5.6 (its Decrypt).
TEST(ReferenceCtr, GivesTheNistVectors) {
  const Bytes key = FromHex(
      "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes counter = FromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const Bytes plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const Bytes cipher = FromHex(
      "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
      "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
  // Encryption and decryption in CTR are the same XOR, so running the reference on the ciphertext
  // must give back the plaintext.
  EXPECT_EQ(ReferenceCtr(key, counter, plain), cipher);
  EXPECT_EQ(ReferenceCtr(key, counter, cipher), plain);
}

#ifndef _WIN32
TEST(DeriveKeyAndIV, RecordedDerivationsAreSha256OfPasswordAndSalts) {
  for (const Derivation& d : kDerivations) {
    SCOPED_TRACE(d.password);
    for (const auto& [salt, expected] :
         {std::pair{"KQ_MUNT_8613", FromHex(d.key)},
          std::pair{"KQ_PW_MUNT_8613", FromHex(d.iv)}}) {
      const std::string text = d.password + salt;
      Bytes digest(SHA256_DIGEST_LENGTH);
      SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
             digest.data());
      // Cuts the 32-byte digest to the entry's length: all 32 bytes for the key, 16 for the
      // initial counter.
      digest.resize(expected.size());
      EXPECT_EQ(digest, expected);
    }
  }
}
#endif

TEST(DeriveKeyAndIV, MatchesTheRecordedDerivations) {
  for (const Derivation& d : kDerivations) {
    // The array sizes match what DeriveKeyAndIV writes: 32 key bytes and 16 counter bytes.
    uint8_t key[32], iv[16];
    DeriveKeyAndIV(d.password, key, iv);
    EXPECT_EQ(Bytes(key, key + 32), FromHex(d.key)) << d.password;
    EXPECT_EQ(Bytes(iv, iv + 16), FromHex(d.iv)) << d.password;

    // The constructor must hold the same key and counter that DeriveKeyAndIV returns.
    CAESEncryption cipher(d.password);
    EXPECT_EQ(0, std::memcmp(CAESEncryptionTestPeer::Key(cipher), key, 32));
    EXPECT_EQ(0, std::memcmp(CAESEncryptionTestPeer::Iv(cipher), iv, 16));
  }
}

TEST(CAESEncryption, EncryptIsXorWithTheAes256CtrKeystream) {
  CAESEncryption cipher("secret");
  // The lengths cover empty input, part of a block, exactly one block, an end in the middle of a
  // block, and many blocks.
  for (size_t length : {size_t{0}, size_t{1}, size_t{16}, size_t{37}, size_t{4096}}) {
    // One spare byte, so that even the empty case passes real buffers.
    const Bytes plain = Pattern(length + 1);
    Bytes out(length + 1);
    // outLen goes in as the output capacity and comes back as the number of bytes written.
    uint32_t outLen = static_cast<uint32_t>(length);
    ASSERT_TRUE(cipher.Encrypt(plain.data(), static_cast<uint32_t>(length),
                               out.data(), &outLen));
    EXPECT_EQ(outLen, length);
    const Bytes stream = ReferenceKeystream("secret", length);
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

  // A capacity of 9 against an input of 10 is refused.
  outLen = 9;
  EXPECT_FALSE(cipher.Encrypt(in.data(), 10, out.data(), &outLen));
  EXPECT_EQ(outLen, 10u) << "the size needed is reported";
  EXPECT_EQ(out, Bytes(10, 0xEE)) << "nothing is written";
}

TEST(CAESEncryption, DecryptRestoresAndAnotherPasswordDiffers) {
  // The two passwords differ only in case, which must still give a different keystream.
  CAESEncryption right("secret"), wrong("Secret");
  const Bytes plain = Pattern(100);
  Bytes data = plain;
  uint32_t len = 100;
  // Input and output may be the same buffer.
  ASSERT_TRUE(right.Encrypt(data.data(), 100, data.data(), &len));
  EXPECT_NE(data, plain);
  Bytes other = data;
  ASSERT_TRUE(wrong.Decrypt(other.data(), 100, other.data(), &len));
  EXPECT_NE(other, plain);
  ASSERT_TRUE(right.Decrypt(data.data(), 100, data.data(), &len));
  EXPECT_EQ(data, plain);
}

TEST(CAESEncryption, DestructorZeroesAll48KeyBytes) {
  // Placement new into a local buffer keeps the bytes readable after the destructor runs, which
  // freeing heap memory would not.
  alignas(CAESEncryption) unsigned char storage[sizeof(CAESEncryption)];
  auto* cipher = new (storage) CAESEncryption("secret");
  const size_t keyOffset = CAESEncryptionTestPeer::KeyOffset(*cipher);
  const size_t ivOffset = CAESEncryptionTestPeer::IvOffset(*cipher);
  // The key must be nonzero first, so zeros afterwards prove the destructor wiped it rather than
  // it never being set.
  ASSERT_NE(Bytes(storage + keyOffset, storage + keyOffset + 32), Bytes(32, 0));
  cipher->~CAESEncryption();
  EXPECT_EQ(Bytes(storage + keyOffset, storage + keyOffset + 32), Bytes(32, 0));
  EXPECT_EQ(Bytes(storage + ivOffset, storage + ivOffset + 16), Bytes(16, 0));
}

TEST(CVideoAESCommon, PacketOffsetsAndTheFixedKeystream) {
  CVideoAESCommon holder;
  ASSERT_TRUE(holder.InitializeEncryption("secret"));
  // m_ready is public and reports whether InitializeEncryption succeeded.
  EXPECT_TRUE(holder.m_ready);
  const Bytes stream = ReferenceKeystream("secret", 64);
  const Bytes plain = Pattern(20);

  Bytes whole = plain;
  ASSERT_TRUE(holder.EncryptPacketData(whole.data(), 20, 0));
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(whole[i], plain[i] ^ stream[i]);

  // Offset 19 leaves bytes 0 to 18 clear and combines byte 19 with keystream byte 0.
  Bytes last = plain;
  ASSERT_TRUE(holder.EncryptPacketData(last.data(), 20, 19));
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 19), Bytes(plain.begin(), plain.begin() + 19));
  EXPECT_EQ(last[19], plain[19] ^ stream[0]) << "the keystream starts at the offset";

  Bytes none = plain;
  // An offset equal to the size encrypts nothing but still succeeds.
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
  // 1000 bytes of keystream cover the largest packet.
  const Bytes stream = ReferenceKeystream("secret", 1000);
  bool encrypt = true;
  for (uint32_t size : {5u, 37u, 1u, 16u, 1000u, 3u, 33u, 21u, 17u}) {
    for (uint32_t offset : {0u, 20u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes from " +
                   std::to_string(offset));
      const Bytes plain = Pattern(size);
      Bytes expected = plain;
      // Bytes before the offset stay clear, and byte i at or past it takes keystream byte i -
      // offset. For example, size 37 from 20 uses keystream bytes 0 to 16, while size 5 from 20
      // changes nothing.
      for (uint32_t i = offset; i < size; ++i)
        expected[i] ^= stream[i - offset];

      Bytes data = plain;
      ASSERT_TRUE(encrypt
                      ? reused.EncryptPacketData(data.data(), size, offset)
                      : reused.DecryptPacketData(data.data(), size, offset));
      EXPECT_EQ(data, expected);
      // Alternating directions is valid because CTR decryption is the same XOR, so both directions
      // must give expected.
      encrypt = !encrypt;

      // A holder keyed just for this packet gives the baseline that the reused holder must equal.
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
  // An empty password is refused and leaves the holder not ready.
  EXPECT_FALSE(holder.InitializeEncryption(""));
  EXPECT_FALSE(holder.m_ready);
  ASSERT_TRUE(holder.InitializeEncryption("a"));
  EXPECT_FALSE(holder.EncryptPacketData(nullptr, 1, 0));
  // A zero size is refused as well, unlike the empty range of an offset equal to the size.
  EXPECT_FALSE(holder.EncryptPacketData(&byte, 0, 0));
}

TEST(CVideoAESCommon, SecondInitializationReplacesTheKey) {
  CVideoAESCommon holder;
  ASSERT_TRUE(holder.InitializeEncryption("first"));
  ASSERT_TRUE(holder.InitializeEncryption("second"));
  Bytes data = Pattern(32);
  const Bytes plain = data;
  ASSERT_TRUE(holder.EncryptPacketData(data.data(), 32, 0));
  const Bytes stream = ReferenceKeystream("second", 32);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(data[i], plain[i] ^ stream[i]);
  // Besides the new key, the holder's two offsets read 20 and 10 after the second initialization.
  EXPECT_EQ(holder.m_videoClearBytes, 20);
  EXPECT_EQ(holder.m_audioScrambleStart, 10);
}

}  // namespace
}  // namespace tessor

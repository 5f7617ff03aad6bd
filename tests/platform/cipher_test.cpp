/*
 * Runs the in-place cipher and its tag function on buffers filled from simple formulas, so a
 * failure repeats exactly. No stored ciphertext is compared: a round trip must give the plain
 * bytes back. Scrambling is judged by counting bytes that still match at the same position,
 * against a limit that leaves room for chance, since noise matches about one byte in 256. Tags are
 * compared with one another, for the same input and for inputs or keys that differ.
 */
#include "platform/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Byte i is seed + 7i cut to eight bits, so Key(1) begins 1, 8, 15, and two different seeds give
// keys that differ at every position.
std::array<unsigned char, CIPHER_KEY_SIZE> Key(unsigned char seed) {
  std::array<unsigned char, CIPHER_KEY_SIZE> key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(seed + i * 7);
  return key;
}

// Steps by 31, which is odd, so 256 bytes pass before the pattern repeats: 5, 36, 67 and on.
std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + 5);
  return bytes;
}

// Counts over from up to but not including to; both buffers must hold at least to bytes.
std::size_t Count_Equal(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, std::size_t from,
                        std::size_t to) {
  std::size_t same = 0;
  for (std::size_t i = from; i < to; ++i) same += a[i] == b[i];
  return same;
}

TEST(Platform_Cipher, RoundTripInPlaceKeepsLengthAndScramblesEveryBlockSize) {
  auto key = Key(1);
  for (std::size_t size : {1u, 63u, 64u, 65u, 3736u, 10548u}) {
    auto plain = Pattern(size);
    auto buffer = plain;
    ASSERT_EQ(Cipher_Encipher(buffer.data(), buffer.size(), key.data()), 0);
    ASSERT_EQ(buffer.size(), size);
    if (size > 16) {
      // Tiny sizes are left out because the limit rounds down to nothing: for one byte, 1 / 8 is 0
      // and no count is below 0.
      EXPECT_LT(Count_Equal(buffer, plain, 0, size), size / 8) << size;
    }
    ASSERT_EQ(Cipher_Decipher(buffer.data(), buffer.size(), key.data()), 0);
    EXPECT_EQ(buffer, plain) << size;
  }
}

// The files encipher fewer bytes than they decipher; the leading bytes must come back whole.
TEST(Platform_Cipher, ShorterEncipherLongerDecipherAgreeOnTheLeadingBytes) {
  auto key = Key(2);
  struct Case {
    std::size_t enciphered, deciphered;
  };
  for (Case c : {Case{3696, 3736}, Case{10508, 10548}, Case{1, 2}, Case{63, 130}, Case{64, 65}}) {
    auto plain = Pattern(c.deciphered);
    auto buffer = plain;
    ASSERT_EQ(Cipher_Encipher(buffer.data(), c.enciphered, key.data()), 0);
    ASSERT_EQ(Cipher_Decipher(buffer.data(), c.deciphered, key.data()), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.enciphered, plain.begin()))
        << c.enciphered << " of " << c.deciphered;
    if (c.deciphered - c.enciphered > 16) {
      // The tail was never enciphered, so deciphering it turns plain bytes into noise: of 40 such
      // bytes, fewer than 10 may match.
      EXPECT_LT(Count_Equal(buffer, plain, c.enciphered, c.deciphered), (c.deciphered - c.enciphered) / 4);
    }
  }
}

TEST(Platform_Cipher, WrongKeyGivesNoise) {
  auto plain = Pattern(3736);
  auto buffer = plain;
  ASSERT_EQ(Cipher_Encipher(buffer.data(), buffer.size(), Key(3).data()), 0);
  auto wrong = Key(3);
  // One flipped bit in a single key byte must spoil the whole result.
  wrong[200] ^= 1;
  ASSERT_EQ(Cipher_Decipher(buffer.data(), buffer.size(), wrong.data()), 0);
  EXPECT_LT(Count_Equal(buffer, plain, 0, plain.size()), plain.size() / 64);
}

TEST(Platform_Cipher, UnusableArgumentsFailAndEmptyBuffersSucceed) {
  auto key = Key(4);
  unsigned char byte = 9;
  EXPECT_NE(Cipher_Encipher(&byte, 1, nullptr), 0);
  EXPECT_NE(Cipher_Decipher(nullptr, 5, key.data()), 0);
  // Null is accepted here because the length is 0; the call above has length 5 and must fail.
  EXPECT_EQ(Cipher_Encipher(nullptr, 0, key.data()), 0);
  EXPECT_EQ(byte, 9);
}

TEST(Platform_Cipher, TagDependsOnEveryByteAndOnTheKey) {
  auto key = Key(5);
  auto data = Pattern(3696);
  unsigned char tag[CIPHER_TAG_SIZE], again[CIPHER_TAG_SIZE], other[CIPHER_TAG_SIZE];
  ASSERT_EQ(Cipher_Tag(data.data(), data.size(), key.data(), tag), 0);
  ASSERT_EQ(Cipher_Tag(data.data(), data.size(), key.data(), again), 0);
  EXPECT_TRUE(Cipher_Tags_Equal(tag, again));
  // The first byte, one near the middle and the last, each with its lowest bit flipped.
  for (std::size_t at : {std::size_t{0}, std::size_t{1847}, data.size() - 1}) {
    auto changed = data;
    changed[at] ^= 0x01;
    ASSERT_EQ(Cipher_Tag(changed.data(), changed.size(), key.data(), other), 0);
    EXPECT_FALSE(Cipher_Tags_Equal(tag, other)) << at;
  }
  auto wrong = Key(6);
  ASSERT_EQ(Cipher_Tag(data.data(), data.size(), wrong.data(), other), 0);
  EXPECT_FALSE(Cipher_Tags_Equal(tag, other));
  EXPECT_NE(Cipher_Tag(data.data(), data.size(), nullptr, other), 0);
}

} // namespace

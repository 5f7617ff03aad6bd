/*
 * Checks the score checksum, the level descrambling and the hex encoding of D3DCipher against
 * worked values. The last test joins two of them: Arg_To_URL puts the checksum before the
 * argument, encrypts the whole and appends it to the score page's address. Each test brings its
 * own buffers, so their order does not matter.
 */
#include "shell/cipher.h"

#include "shell/cipher_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Cipher, ChecksumSumsSignedBytesTimes1737Modulo107137) {
  EXPECT_EQ(D3DCipher.Checksum(""), 0u);
  EXPECT_EQ(D3DCipher.Checksum(nullptr), 0u);
  EXPECT_EQ(D3DCipher.Checksum("A"), (65u * 1737u) % 107137u);
  EXPECT_EQ(D3DCipher.Checksum("AB"), ((65u + 66u) * 1737u) % 107137u);
  // A byte of 0x80 or more counts as a negative number, so the 32-bit sum wraps before the modulo.
  EXPECT_EQ(D3DCipher.Checksum("\x80"), static_cast<std::uint32_t>(-128 * 1737) % 107137u);
  // The sum is 65 - 1 = 64, and 64 * 1737 = 111168 leaves 4031.
  EXPECT_EQ(D3DCipher.Checksum("A\xff"), static_cast<std::uint32_t>(65 * 1737 - 1737) % 107137u);
}

TEST(Cipher, DecryptUndoesTheLevelScramblingWithTheTableRepeatingEvery32Bytes) {
  std::vector<unsigned char> plain(70), scrambled(70);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    plain[i] = static_cast<unsigned char>(i * 13);
    scrambled[i] = static_cast<unsigned char>(plain[i] + kLevel_Descramble_Table[i % 32]);
  }
  // Decrypt works in place, so a copy keeps the scrambled bytes for comparison; 33 bytes go one
  // past the table's end.
  auto buffer = scrambled;
  EXPECT_EQ(D3DCipher.Decrypt(buffer.data(), 33), 1);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 33, plain.begin()));
  EXPECT_EQ(buffer[33], scrambled[33]);
  // Byte 32 takes entry 0 again, and the subtraction wraps below zero.
  unsigned char one[33] = {};
  D3DCipher.Decrypt(one, sizeof one);
  EXPECT_EQ(one[0], static_cast<unsigned char>(256 - kLevel_Descramble_Table[0]));
  EXPECT_EQ(one[32], one[0]);
  EXPECT_EQ(D3DCipher.Decrypt(nullptr, 0), 1);
}

TEST(Cipher, EncryptWritesTwoLowerCaseHexDigitsPerByte) {
  std::string hex;
  ASSERT_EQ(D3DCipher.Encrypt("Zorun", hex), 1);
  // The amount added changes with the position, here 5, 13, 2, 21, 8: 'Z' 0x5a gives 5f, 'o' 0x6f
  // gives 7c.
  EXPECT_EQ(hex, "5f7c748a76");
  ASSERT_EQ(D3DCipher.Encrypt("", hex), 1);
  EXPECT_EQ(hex, "");
  // 0xFF is -1, and -1 + 5 stays positive: a leading zero.
  ASSERT_EQ(D3DCipher.Encrypt("\xff", hex), 1);
  EXPECT_EQ(hex, "04");
  std::string text(100, 'Q');
  ASSERT_EQ(D3DCipher.Encrypt(text.c_str(), hex), 1);
  EXPECT_EQ(hex.size(), 2 * text.size());
}

TEST(Cipher, EncryptRefusesBytesThatComeOutNegativeAndTextsTooLongForThePage) {
  std::string hex = "old";
  EXPECT_EQ(D3DCipher.Encrypt("\x80", hex), 0);
  // A refusal empties the old text, whereas Arg_To_URL leaves its output alone.
  EXPECT_EQ(hex, "");
  // The third byte fails: 0xc3 is -61, and adding 2 leaves it negative.
  EXPECT_EQ(D3DCipher.Encrypt("AB\xc3\xa9", hex), 0);
  std::string longest(259, 'A'), too_long(260, 'A');
  EXPECT_EQ(D3DCipher.Encrypt(longest.c_str(), hex), 1);
  EXPECT_EQ(hex.size(), 518u);
  EXPECT_EQ(D3DCipher.Encrypt(too_long.c_str(), hex), 0);
}

TEST(Cipher, ArgToUrlEncodesChecksumCommaArgument) {
  std::string url;
  ASSERT_EQ(D3DCipher.Arg_To_URL("A", url), 1);
  // "5768,A": the checksum of "A" is 112905 mod 107137.
  EXPECT_EQ(url, std::string(CIPHER_SCORE_PAGE) + "?s_arg=3a44384d3442");
  url = "untouched";
  EXPECT_EQ(D3DCipher.Arg_To_URL("NAME\x80", url), 0);
  EXPECT_EQ(url, "untouched");
}

} // namespace

/*
 * Computes a text checksum, undoes the offset scrambling of level data and builds the address of a
 * score posting. For a posting, the checksum goes in front of the argument, and Encrypt shifts
 * each byte by a table offset and writes it as hex.
 */
#include "shell/cipher.h"

#include "shell/cipher_tables.h"
#include "shell/error_log.h"

#include <cstdio>
#include <cstring>

Cipher D3DCipher;

// Bytes of 0x80 or more count as negative and wrap the unsigned sum. "A" gives 65 * 1737 = 112905,
// which modulo 107137 is 5768.
std::uint32_t Cipher::Checksum(const char *text) {
  if (!text) return 0;
  std::uint32_t sum = 0;
  for (const char *p = text; *p; ++p)
    sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)) * 1737);
  return sum % 107137u;
}

// The table position restarts at 0 on each call, so a block split at a length that is not a
// multiple of 32 would decode wrongly.
int Cipher::Decrypt(void *buffer, std::size_t length) {
  auto *bytes = static_cast<unsigned char *>(buffer);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<unsigned char>(bytes[i] - kLevel_Descramble_Table[i % CIPHER_TABLE_SIZE]);
  return 1;
}

int Cipher::Encrypt(const char *text, std::string &hex) {
  hex.clear();
  if (!text) return 0;
  std::size_t length = std::strlen(text);
  if (2 * length + 1 > CIPHER_HEX_CAPACITY) {
    D3DError_Log.Error_Printf("Cipher::Encrypt - text of %zu bytes too long", length);
    return 0;
  }
  static const char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < length; ++i) {
    // The remainder keeps the dividend's sign, so a byte of 0x80 or more can come out negative;
    // the score page has no encoding for that.
    int ch = (static_cast<signed char>(text[i]) + kUpload_Encode_Table[i % CIPHER_TABLE_SIZE]) % 256;
    if (ch < 0) {
      D3DError_Log.Error_Printf("Cipher::Encrypt - ch < 0 %d i %d s_in %s s_in[i] %c", ch, static_cast<int>(i), text,
                                text[i]);
      hex.clear();
      return 0;
    }
    hex += kDigits[ch >> 4];
    hex += kDigits[ch & 15];
  }
  return 1;
}

int Cipher::Arg_To_URL(const char *argument, std::string &url) {
  if (!argument) argument = "";
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%ld,", static_cast<long>(Checksum(argument)));
  // "A" becomes "5768,A", whose first bytes encode as 3a (53 + 5) and 44 (55 + 13).
  std::string text = std::string(prefix) + argument;
  std::string hex;
  if (!Encrypt(text.c_str(), hex)) {
    D3DError_Log.Error_Printf("Cipher::Arg_To_URL - D3DCipher.Encrypt FAILED");
    return 0;
  }
  url = std::string(CIPHER_SCORE_PAGE) + "?s_arg=" + hex;
  return 1;
}

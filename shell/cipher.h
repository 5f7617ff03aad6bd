// The program's own light scrambling: the level files' descrambler and the encoder that turns a
// score posting into the hex text of the score page's address, guarded by a checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The score server's page; the hex text follows "s_arg=".
constexpr const char *CIPHER_SCORE_PAGE = "http://hiscores.zorun-game.net/Zorun/Hiscores.php";
// The score page takes at most this many hex characters and a terminator, so at most 259 bytes of text.
constexpr std::size_t CIPHER_HEX_CAPACITY = 520;

class Cipher {
public:
  char file_name[260] = "Cipher.DAT";

  std::uint32_t Checksum(const char *text);
  // Descrambles a level block in place; length 0 does nothing. Returns 1.
  int Decrypt(void *buffer, std::size_t length);
  // Encodes text as lower-case hex; 0 when a byte cannot be encoded or the text is too long.
  int Encrypt(const char *text, std::string &hex);
  // The score page's address carrying the encoded "checksum,argument" text.
  int Arg_To_URL(const char *argument, std::string &url);
};

extern Cipher D3DCipher;

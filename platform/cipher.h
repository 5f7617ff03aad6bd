// The file cipher behind the settings and hiscore files: enciphers or deciphers a buffer in place
// with a 256-byte key block, and makes a keyed tag that shows whether a deciphered file is one we wrote.
//
// The cipher is a keystream fixed by the key and the byte position, so a buffer enciphered over its
// first N bytes and deciphered over M > N bytes still gives back its first N bytes; the files rely on
// this (their tails are written plain and deciphered into noise that no field uses).
// It keeps casual editors out of the files; it is not meant to keep secrets.
#pragma once
#include <cstddef>

constexpr std::size_t CIPHER_KEY_SIZE = 256;
constexpr std::size_t CIPHER_TAG_SIZE = 16;

// Both return 0 on success, non-zero when the arguments are unusable or the library cannot start.
int Cipher_Encipher(void *buffer, std::size_t length, const unsigned char *key);
int Cipher_Decipher(void *buffer, std::size_t length, const unsigned char *key);

// A 16-byte tag of the data under the key; 0 on success.
int Cipher_Tag(const void *data, std::size_t length, const unsigned char *key, unsigned char *tag);
// Compares two tags in a time that does not depend on where they differ.
bool Cipher_Tags_Equal(const unsigned char *a, const unsigned char *b);

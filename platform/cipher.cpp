/*
 * Enciphers and tags buffers with libsodium, using ChaCha20 for the stream and keyed BLAKE2b for
 * the tag. Each call starts the library if needed, derives its own short key from the caller's key
 * block, uses it and wipes it. No state is kept between calls beyond the result of starting the
 * library.
 */
#include "platform/cipher.h"

#include <sodium.h>

namespace {

// Separate keys for the stream and the tag, both drawn from the one key block.
constexpr unsigned char kStream_Personal[crypto_generichash_blake2b_PERSONALBYTES] = {
    'z', 'o', 'r', 'u', 'n', ' ', 'f', 'i', 'l', 'e', ' ', 's', 't', 'r', 'm', 0};
// Must differ from kStream_Personal: this text alone makes the two derived keys different.
constexpr unsigned char kTag_Personal[crypto_generichash_blake2b_PERSONALBYTES] = {
    'z', 'o', 'r', 'u', 'n', ' ', 'f', 'i', 'l', 'e', ' ', 't', 'a', 'g', 0, 0};
// One fixed nonce: the same key and position always give the same byte, which is what lets a
// shorter encipher and a longer decipher agree.
constexpr unsigned char kNonce[crypto_stream_chacha20_NONCEBYTES] = {0x5a, 0x6f, 0x72, 0x75, 0x6e, 0x01, 0x07, 0x00};

// sodium_init gives 1 when it was already started, so only a negative result is a failure. The
// static keeps the first answer, and a failed start is not tried again.
bool Library_Ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The key block is hashed as the message, not passed as the BLAKE2b key, which may be at most 64
// bytes long.
bool Derive_Key(const unsigned char *key, const unsigned char *personal, unsigned char *out, std::size_t size) {
  return crypto_generichash_blake2b_salt_personal(out, size, key, CIPHER_KEY_SIZE, nullptr, 0, nullptr, personal) == 0;
}

// Returns 1 for unusable arguments and 2 for a library failure. XOR with the same keystream undoes
// itself, so both directions share this function. The block counter starts at 0, so the buffer
// must begin at the start of the enciphered data.
int Apply_Stream(void *buffer, std::size_t length, const unsigned char *key) {
  if (!key || (!buffer && length > 0)) return 1;
  if (length == 0) return 0;
  if (!Library_Ready()) return 2;
  unsigned char stream_key[crypto_stream_chacha20_KEYBYTES];
  if (!Derive_Key(key, kStream_Personal, stream_key, sizeof stream_key)) return 2;
  auto *bytes = static_cast<unsigned char *>(buffer);
  int result = crypto_stream_chacha20_xor_ic(bytes, bytes, length, kNonce, 0, stream_key) == 0 ? 0 : 2;
  sodium_memzero(stream_key, sizeof stream_key);
  return result;
}

} // namespace

int Cipher_Encipher(void *buffer, std::size_t length, const unsigned char *key) {
  return Apply_Stream(buffer, length, key);
}

int Cipher_Decipher(void *buffer, std::size_t length, const unsigned char *key) {
  return Apply_Stream(buffer, length, key);
}

// Empty data is allowed, even with a null pointer, and still gets a tag that depends on the key.
int Cipher_Tag(const void *data, std::size_t length, const unsigned char *key, unsigned char *tag) {
  if (!key || !tag || (!data && length > 0)) return 1;
  if (!Library_Ready()) return 2;
  unsigned char tag_key[crypto_generichash_blake2b_KEYBYTES];
  if (!Derive_Key(key, kTag_Personal, tag_key, sizeof tag_key)) return 2;
  int result = crypto_generichash_blake2b(tag, CIPHER_TAG_SIZE, static_cast<const unsigned char *>(data), length,
                                          tag_key, sizeof tag_key) == 0
                   ? 0
                   : 2;
  sodium_memzero(tag_key, sizeof tag_key);
  return result;
}

// A null tag compares as unequal, even to another null.
bool Cipher_Tags_Equal(const unsigned char *a, const unsigned char *b) {
  return a && b && sodium_memcmp(a, b, CIPHER_TAG_SIZE) == 0;
}

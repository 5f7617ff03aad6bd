// Fuzzes the music length probes (Ogg Vorbis and MP3), which read the tracks without decoding them.
#include "fuzz_support.h"

#include "platform/audio_backends.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Audio_Ogg_Length_Ms(data, size);
  Audio_Mp3_Length_Ms(data, size);
  return 0;
}

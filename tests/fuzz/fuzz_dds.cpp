// Fuzzes the DDS reader (a file under a .dds name) and the block decompression behind it.
#include "fuzz_image_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Fuzz_Image(data, size, IMG_DDS);
  return 0;
}

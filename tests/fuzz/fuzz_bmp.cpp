// Fuzzes the BMP reader (a file under a .bmp name).
#include "fuzz_image_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Fuzz_Image(data, size, IMG_BMP);
  return 0;
}

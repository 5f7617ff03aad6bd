// Fuzzes the language file loader: every text it gives must lie inside the loaded buffer.
#include "fuzz_support.h"

#include "shell/language.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("String");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  Fuzz_Write("String/ENGLISH.txt", data, size);
  if (D3DString.Load(0)) {
    // The range takes in one byte past the file's own: with a file_size of 10, offsets 0 to 10 are
    // inside and 11 is out.
    const char *begin = D3DString.buffer, *end = D3DString.buffer + D3DString.file_size + 1;
    for (std::uint32_t i = 0; i < D3DString.string_count; ++i) {
      const char *text = D3DString.Get(static_cast<int>(i));
      Fuzz_Check(text && text >= begin && text < end, "text outside the buffer");
      // Strictly below end, so the terminating zero must itself lie in the buffer.
      Fuzz_Check(text + std::strlen(text) < end, "text runs past the buffer");
    }
    Fuzz_Check(D3DString.Get(static_cast<int>(D3DString.string_count)) == nullptr, "text past the count");
  }
  // Runs after a failed load too, so the total must be back at zero on both paths.
  D3DString.Cleanup();
  Fuzz_Check(R3AVuzi.malloc_total == 0, "texts not given back");
  return 0;
}

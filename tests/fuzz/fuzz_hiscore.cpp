// Fuzzes the hiscore loader and the import. Odd first bytes send the rest as an image that the
// harness makes whole (folder, checksum, tag) and enciphers like an export, so the fuzzer also
// reaches the repair and the merge behind the checks.
#include "fuzz_support.h"

#include "platform/cipher.h"
#include "shell/file_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  return 0;
}

namespace {

void Check_Image(const Hiscore_Image &image) {
  for (const auto &table : image.table)
    for (const Hiscore_Entry &e : table) {
      Fuzz_Check(strnlen(e.name, HISCORE_NAME_SIZE) <= HISCORE_NAME_MAX, "name length");
      Fuzz_Check(e.month <= 12, "month");
    }
  for (int i = 0; i < HISCORE_LEVEL_SLOTS; ++i)
    Fuzz_Check(std::isfinite(image.best_time[i]) && std::isfinite(image.best_time_no_death[i]), "level time");
  Fuzz_Check(Fuzz_Ended(image.record_holder_1) && Fuzz_Ended(image.record_holder_2) && Fuzz_Ended(image.game_folder),
             "a text field has no end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  static Hiscore_Image image;
  if (size > 0 && (data[0] & 1)) {
    std::memset(&image, 0, sizeof image);
    std::memcpy(&image, data + 1, std::min(size - 1, sizeof image));
    const std::size_t folder = strnlen(D3DSettings.record.game_folder, sizeof image.game_folder - 1);
    std::memcpy(image.game_folder, D3DSettings.record.game_folder, folder);
    image.game_folder[folder] = '\0';
    Hiscore_Image saved = D3DHiscore.image;
    D3DHiscore.image = image;
    image.checksum = D3DHiscore.Checksum();
    D3DHiscore.image = saved;
    auto *bytes = reinterpret_cast<unsigned char *>(&image);
    Cipher_Tag(bytes, HISCORE_CIPHER_LENGTH, kFile_Key, bytes + HISCORE_TAG_OFFSET);
    Cipher_Encipher(bytes, HISCORE_CIPHER_LENGTH, kFile_Key);
    Fuzz_Write("Classic/highscore.dat", bytes, sizeof image);
  } else {
    Fuzz_Write("Classic/highscore.dat", size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  }
  // The import reads the file first, while the tables hold the defaults.
  D3DHiscore.Reset_Table();
  D3DHiscore.Import("Classic\\highscore.dat", size > 1 && (data[1] & 1));
  Check_Image(D3DHiscore.image);
  D3DHiscore.Load("Classic\\highscore.dat");
  Check_Image(D3DHiscore.image);
  D3DHiscore.Local_To_World();
  D3DHiscore.Sort();
  std::filesystem::remove("Classic/highscore.dat.bad");
  return 0;
}

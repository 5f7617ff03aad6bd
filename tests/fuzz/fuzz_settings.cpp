// Fuzzes the settings loader. Odd first bytes send the rest as a record that the harness seals
// (tags and enciphers) like a save, so the fuzzer also reaches the field repair behind the tag.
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

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size > 0 && (data[0] & 1)) {
    unsigned char image[SETTINGS_FILE_SIZE] = {};
    std::memcpy(image, data + 1, std::min(size - 1, sizeof image));
    Cipher_Tag(image, SETTINGS_CIPHER_LENGTH, kFile_Key, image + SETTINGS_TAG_OFFSET);
    Cipher_Encipher(image, SETTINGS_CIPHER_LENGTH, kFile_Key);
    Fuzz_Write(SETTINGS_FILE_NAME, image, sizeof image);
  } else {
    Fuzz_Write(SETTINGS_FILE_NAME, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  }
  D3DSettings.Load();
  const Settings_Record &r = D3DSettings.record;
  Fuzz_Check(Fuzz_Ended(r.default_hiscore_name) && Fuzz_Ended(r.music_folder) && Fuzz_Ended(r.file_version) &&
                 Fuzz_Ended(r.adapter_description) && Fuzz_Ended(r.game_folder),
             "a text field has no end");
  Fuzz_Check(Settings::Is_Usable_Game_Folder(r.game_folder), "game folder");
  for (std::uint32_t key : r.key_binding) Fuzz_Check(key < 256, "key binding");
  for (const auto &stick : r.joystick_button)
    for (std::uint32_t button : stick) Fuzz_Check(button < 32, "joystick button");
  for (std::uint32_t button : r.mouse_button) Fuzz_Check(button < 8, "mouse button");
  Fuzz_Check(r.game_mode <= 2 && r.language <= 4 && r.joystick_number <= 3, "table index");
  Fuzz_Check(std::isfinite(r.render_distance) && std::isfinite(r.brightness), "float");
  std::filesystem::remove("Settings.DAT.bad");
  return 0;
}

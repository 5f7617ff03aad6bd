// Fuzzes the sound files and the sound pack: odd first bytes make the rest one sound file for the
// mixer's decoders, even ones the effects' pack read through the effects module.
#include "fuzz_support.h"

#include "platform/audio.h"
#include "sound/sfx.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("FMOD_Sfx");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Audio_System *system = nullptr;
  if (!Audio_Succeeded(Audio_System_Create(AUDIO_BACKEND_MIXER, system)) ||
      !Audio_Succeeded(system->Init(32, 0))) {
    delete system;
    system = nullptr;
    Fuzz_Check(Audio_Succeeded(Audio_System_Create(AUDIO_BACKEND_SILENT, system)) &&
                   Audio_Succeeded(system->Init(32, 0)),
               "a sound system");
  }
  D3DSfx.system = system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size == 0) return 0;
  Audio_System *system = D3DSfx.system;
  if (data[0] & 1) {
    Audio_Sound *sound = nullptr;
    if (Audio_Succeeded(system->Create_Sound_From_Memory(data + 1, size - 1, AUDIO_CREATE_SAMPLE | AUDIO_2D, sound))) {
      Fuzz_Check(sound != nullptr, "sound");
      std::uint32_t ms = 0;
      system->Sound_Get_Length_Ms(sound, ms);
      system->Sound_Release(sound);
    }
  } else {
    Fuzz_Write("FMOD_Sfx/FMOD_Sfx.dat", data + 1, size - 1);
    D3DSfx.Load();
    D3DSfx.Free_All_Samples();
  }
  return 0;
}

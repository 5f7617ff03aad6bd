// Fuzzes the sound files the game opens by name, through the SDL_mixer back-end on SDL's dummy output: odd
// first bytes make the rest a loose effect file (read and decoded whole when the effects have no pack),
// even ones a track of the player's music folder (opened as a stream, measured and started as the music
// module starts it). The length probes the back-ends measure with read the same bytes.
#include "fuzz_support.h"

#include "platform/audio_backends.h"
#include "platform/os.h"
#include "sound/sfx.h"

#include <cstdlib>

namespace {
Audio_System *g_system = nullptr;

// A play as the modules make one: paused first, its volume set, then let go; stopped before the sound goes.
void Play_Once(Audio_Sound *sound) {
  Audio_Channel channel;
  if (!Audio_Succeeded(g_system->Play_Sound(sound, true, channel))) return;
  g_system->Channel_Set_Volume(channel, 0.5f);
  g_system->Channel_Set_Paused(channel, false);
  bool playing = false;
  g_system->Channel_Is_Playing(channel, playing);
  g_system->Channel_Stop(channel);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Fuzz_Set_Up();
  std::filesystem::create_directories("FMOD_Sfx");
  std::filesystem::create_directories("Music");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Only the real back-end decodes: without it this target would test nothing.
  Fuzz_Check(Audio_Succeeded(Audio_System_Create(AUDIO_BACKEND_MIXER, g_system)) &&
                 Audio_Succeeded(g_system->Init(SFX_CHANNELS, 0x800)),
             "the SDL_mixer sound system on the dummy output");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  if (size == 0) return 0;
  Audio_Ogg_Length_Ms(data + 1, size - 1);
  Audio_Mp3_Length_Ms(data + 1, size - 1);
  const bool loose = data[0] & 1;
  const char *path = loose ? Sfx_File_Names[0] : "Music\\track.mp3";
  Fuzz_Write(Os_Path(path).c_str(), data + 1, size - 1);
  const std::uint32_t mode = loose ? AUDIO_CREATE_SAMPLE | AUDIO_SOFTWARE | AUDIO_2D | AUDIO_LOOP_OFF
                                   : AUDIO_CREATE_STREAM | AUDIO_SOFTWARE | AUDIO_2D | AUDIO_LOOP_OFF;
  Audio_Sound *sound = nullptr;
  const AUDIO_RESULT made = g_system->Create_Sound(path, mode, sound);
  if (!Audio_Succeeded(made)) {
    Fuzz_Check(sound == nullptr && *g_system->Last_Error_Text() != '\0', "a refused sound says why");
    return 0;
  }
  Fuzz_Check(sound != nullptr, "sound");
  std::uint32_t ms = 0;
  Fuzz_Check(Audio_Succeeded(g_system->Sound_Get_Length_Ms(sound, ms)), "length");
  // The bound on what an effect may cost once decoded, with a second's slack for the rounding.
  if (loose) Fuzz_Check(ms <= 31000, "a loose effect decoded longer than an effect may last");
  // The music module skips a track whose length it cannot tell.
  if (loose || ms > 0) Play_Once(sound);
  Fuzz_Check(Audio_Succeeded(g_system->Sound_Release(sound)), "release");
  return 0;
}

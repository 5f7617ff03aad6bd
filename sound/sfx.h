// The sound effects: 101 samples addressed by id (0..82 effects, 83..100 the ambience's loop pieces),
// loaded from one sound pack, played by id with a retrigger lock, fades and positional volume and pan.
// The sound system it owns also serves the ambience and the music.
#pragma once
#include "platform/audio.h"
#include "sound/sound_ids.h"

#include <cstdint>

class Gpu_Device;

constexpr int SFX_CHANNELS = 101;
constexpr const char *SFX_PACK_FILE_NAME = "FMOD_Sfx\\FMOD_Sfx.dat";

inline constexpr const char *const *Sfx_File_Names = SFX_FILE_NAMES;

struct Sfx_Slot {
  Audio_Sound *sound = nullptr; // owned
  Audio_Channel channel;        // of the last play; not owned
  std::uint8_t busy = 0;
  float timer = 0.0f; // seconds since the last play
  std::uint8_t fading = 0;
  float fade_rate = 0.0f; // volume units per second
  float volume = 0.0f;    // 0..1, of the last play
};

class FMOD_Sfx {
public:
  Sfx_Slot slot[SFX_COUNT];
  Audio_System *system = nullptr;
  std::uint8_t setup = 0;

  // Which sound system Setup asks for first; a machine without a sound device falls back to the silent one.
  Audio_Backend backend = AUDIO_BACKEND_MIXER;

  int One_Time_Init();
  int Setup();
  int Load();
  int Save();
  int Free_All_Samples();

  int Play(int id, bool loop, float volume, float pan);
  int Play(int id, float x, float y, float z);
  int Play(int id, int volume, int pan);
  int Stop(int id);
  int Stop_Looping(int id);
  int Volume(int volume, int id);
  int Volume(float volume, int id);
  int Volume(int id, float x, float y, float z);
  int Is_Playing(int id, bool &playing);
  bool Is_Free(int id) const;
  int Reset_Queue();
  int Pause_All(bool paused);
  int Update_Queue(float frame_time);
  int Frame_Move(Gpu_Device *device, float frame_time);
  int Cleanup();

private:
  bool Audio_Ok(AUDIO_RESULT r, const char *caller);
  void Listener(float &x, float &y, float &z) const;
  bool Attract_Play() const;
  static bool Valid(int id) { return id >= 0 && id < SFX_COUNT; }
};

extern FMOD_Sfx D3DSfx;

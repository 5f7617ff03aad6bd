/*
 * Plays samples by id through one sound system, with a slot per id for its sample, last channel,
 * retrigger lock and fade. Setup opens the system, fills the slots from the pack or else from
 * loose files, and raises the flag that the playing methods test. Play then writes a slot, and
 * Frame_Move ages the locks, carries on the fades and updates the system. A sound that is silent,
 * locked or not loaded is skipped as a success, so 0 from a playing method means that the sound
 * system refused a call.
 */
#include "sound/sfx.h"

#include "platform/os.h"
#include "shell/error_log.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

FMOD_Sfx D3DSfx;

namespace {

constexpr std::uint32_t kSample_Mode = AUDIO_CREATE_SAMPLE | AUDIO_SOFTWARE | AUDIO_2D | AUDIO_LOOP_OFF;
// Stands for "not given" as a volume or pan. It lies outside both ranges and is compared exactly,
// so callers must pass -2 itself.
constexpr float kDefault = -2.0f;
constexpr float kSilent = 0.05f;
constexpr float kRetrigger_Seconds = 0.1f;
// In volume units a second: full volume 1 is down to 0 after about 6 ms, so one ordinary frame
// ends the sound.
constexpr float kStop_Looping_Fade_Rate = 170.0f;
// Squared distance at which a positional sound has faded out (150 units).
constexpr float kHearing_Range_Squared = 22500.0f;
// Sideways offset from the listener at which a positional sound is fully to one side.
constexpr float kPan_Width = 25.0f;
constexpr int kId_Message_Char = 40;
constexpr int kId_Option_Select = 48;

// The setting is on a scale of 300: 150 gives a channel volume of 0.5.
float Effects_Volume() { return static_cast<float>(D3DSettings.record.effects_volume) * (1.0f / 300.0f); }

// Lowest byte first, whatever the machine's own order: hex 10 27 00 00 gives 0x2710, or 10000.
// Each byte is widened before its shift to stay clear of the sign bit.
std::uint32_t Read_U32_Le(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

bool FMOD_Sfx::Audio_Ok(AUDIO_RESULT r, const char *caller) {
  if (Audio_Succeeded(r)) return true;
  D3DError_Log.Error_Printf("%s - FMOD error! (%d) %s", caller, r, Audio_Error_String(r));
  return false;
}

// Positional sounds are heard from the camera's eye, which follows the scroll.
void FMOD_Sfx::Listener(float &x, float &y, float &z) const {
  const Vec3 eye = Game_State::Camera_Eye();
  x = eye.x;
  y = eye.y;
  z = eye.z;
}

bool FMOD_Sfx::Attract_Play() const { return Game_State::Attract_Play(); }

int FMOD_Sfx::One_Time_Init() {
  TRACE_METHOD("FMOD_Sfx::One_Time_Init");
  if (!Setup()) {
    D3DError_Log.Error_Printf("FMOD_Sfx::One_Time_Init - Setup FAILED");
    return 0;
  }
  return 1;
}

// Sets the setup flag only at the very end. On failure a system that was already created stays in
// its field, for Cleanup to delete or the next Setup to use again.
int FMOD_Sfx::Setup() {
  TRACE_METHOD("FMOD_Sfx::Setup");
  if (!system && !Audio_Ok(Audio_System_Create(backend, system), "FMOD_Sfx::Setup")) return 0;
  std::uint32_t version = 0;
  if (!Audio_Ok(system->Get_Version(version), "FMOD_Sfx::Setup")) return 0;
  if (version < AUDIO_REQUIRED_VERSION) {
    D3DError_Log.Error_Printf(
        "FMOD_Sfx::Setup - You are using an old version of FMOD %08x.  This program requires %08x", version,
        AUDIO_REQUIRED_VERSION);
    return 0;
  }
  AUDIO_RESULT r = system->Init(SFX_CHANNELS, 0x800);
  if (r == AUDIO_ERR_OUTPUT_INIT || r == AUDIO_ERR_NO_DECODER) {
    // A machine without a usable sound device still plays the game, in silence.
    D3DError_Log.Log_Printf("FMOD_Sfx::Setup - no sound device (%s): the game runs silent", system->Last_Error_Text());
    // The failed system is deleted first, because the create call below puts its own pointer into
    // the same field.
    delete system;
    system = nullptr;
    if (!Audio_Ok(Audio_System_Create(AUDIO_BACKEND_SILENT, system), "FMOD_Sfx::Setup")) return 0;
    r = system->Init(SFX_CHANNELS, 0x800);
  }
  if (!Audio_Ok(r, "FMOD_Sfx::Setup")) return 0;
  D3DError_Log.Log_Printf("FMOD_Sfx::Setup - sound system %s", system->Backend_Name());

  if (!Load()) {
    D3DError_Log.Log_Printf("FMOD_Sfx:Setup - Load DAT file FAILED, so loading in wav files one by one...");
    bool damaged = false, missing = false;
    for (int id = 0; id < SFX_COUNT; ++id) {
      // A Load that fails part way empties the slots again, so a sound found here was left by an
      // earlier Setup without a Cleanup.
      if (slot[id].sound) {
        D3DError_Log.Error_Printf("FMOD_Sfx:Setup - FMOD_Sound[%d] should be NULL", id);
        return 0;
      }
      // A file that is not there ends the loop, unlike a damaged one: Save below meets the same
      // gap, logs it and makes Setup fail.
      if (!R3AVuzi.File_Exists(Sfx_File_Names[id])) {
        missing = true;
        break;
      }
      AUDIO_RESULT made = system->Create_Sound(Sfx_File_Names[id], kSample_Mode, slot[id].sound);
      if (!Audio_Succeeded(made)) {
        // One damaged sound file costs that sound, not the game: its slot stays empty and plays nothing.
        D3DError_Log.Log_Printf("FMOD_Sfx::Setup - %s cannot be played (%s: %s): it stays silent", Sfx_File_Names[id],
                                Audio_Error_String(made), system->Last_Error_Text());
        slot[id].sound = nullptr;
        damaged = true;
      }
    }
    // A pack holding a damaged file would fail at every start; one that cannot be written (no permission,
    // a folder in its place) costs only the time the loose files take to read.
    if (missing) {
      if (!Save()) {
        D3DError_Log.Error_Printf("FMOD_Sfx::Setup - Save FAILED");
        return 0;
      }
    } else if (damaged) {
      D3DError_Log.Log_Printf("FMOD_Sfx::Setup - no pack is written while a sound file is damaged");
    } else if (!Save()) {
      D3DError_Log.Log_Printf("FMOD_Sfx::Setup - Save FAILED: the sounds were read from their files");
    }
  }
  setup = 1;
  Reset_Queue();
  return 1;
}

// Reads the whole pack, then creates the samples in id order. It leaves a full set or none: one
// bad entry frees those already made, and Setup turns to the loose files.
int FMOD_Sfx::Load() {
  TRACE_METHOD("FMOD_Sfx::Load");
  if (!R3AVuzi.File_Exists(SFX_PACK_FILE_NAME)) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Load R3AVuzi.File_Exists %s FAILED", SFX_PACK_FILE_NAME);
    return 0;
  }
  std::FILE *f = Os_Open(SFX_PACK_FILE_NAME, "rb");
  if (!f) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Load() CreateFile OPEN READ FAILED");
    return 0;
  }
  long file_size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) file_size = std::ftell(f);
  if (file_size <= 0 || file_size > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Load() GetFileSize FAILED");
    std::fclose(f);
    return 0;
  }
  std::uint8_t *buffer = static_cast<std::uint8_t *>(R3AVuzi.Malloc(static_cast<int>(file_size)));
  if (!buffer) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Load - R3AVuzi.Malloc(%ld) FAILED", file_size);
    std::fclose(f);
    return 0;
  }
  std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(file_size), f);
  bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Load() ReadFile FAILED %ld bytes read", static_cast<long>(got));
    R3AVuzi.Free(buffer, static_cast<std::uint32_t>(file_size));
    return 0;
  }
  if (got != static_cast<std::size_t>(file_size)) {
    D3DError_Log.Error_Printf("sfx::Load(): Invalid file read of %ld bytes EXPECTED: %ld bytes", static_cast<long>(got),
                              file_size);
    R3AVuzi.Free(buffer, static_cast<std::uint32_t>(file_size));
    return 0;
  }

  // Each entry is a 4-byte size and that many bytes; both are checked against what is left of the file
  // before either is used.
  std::uint64_t at = 0, size = static_cast<std::uint64_t>(file_size);
  bool ok = true;
  for (int id = 0; id < SFX_COUNT && ok; ++id) {
    if (size - at < 4) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Load byte_counter > file_size %ld > %ld", static_cast<long>(at + 4),
                                file_size);
      ok = false;
      break;
    }
    std::uint64_t length = Read_U32_Le(buffer + at);
    // The position never passes the size, so these unsigned subtractions cannot wrap. In a 10-byte
    // file at position 0 a length of 6 just fits, since 10 - 0 - 4 is 6, and 7 is refused.
    if (length > size - at - 4) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Load byte_counter > file_size %ld > %ld", static_cast<long>(at + 4 + length),
                                file_size);
      ok = false;
      break;
    }
    at += 4;
    AUDIO_RESULT r = system->Create_Sound_From_Memory(buffer + at, static_cast<std::size_t>(length),
                                                      kSample_Mode | AUDIO_OPEN_MEMORY, slot[id].sound);
    if (!Audio_Succeeded(r)) {
      D3DError_Log.Error_Printf("FMOD_Sfx:Load - FMOD error (%d) %s", r, system->Last_Error_Text());
      ok = false;
    } else if (!slot[id].sound) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Load - FMOD_Sound[%d] should not be NULL", id);
      ok = false;
    }
    at += length;
  }
  R3AVuzi.Free(buffer, static_cast<std::uint32_t>(file_size));
  if (!ok) {
    // The samples made before the bad entry have to go, because Setup insists on empty slots for
    // the loose files.
    if (!Free_All_Samples()) D3DError_Log.Error_Printf("FMOD_Sfx::Load - Free_All_Samples FAILED");
    return 0;
  }
  return 1;
}

// Copies the sound files unchanged, each after its 4-byte length. No id or name is stored, so an
// entry is known by its place alone: after a change in the order of the file names an old pack
// must be removed, or its sounds land under other ids.
int FMOD_Sfx::Save() {
  TRACE_METHOD("FMOD_Sfx::Save");
  // The pack is gathered whole and written in one step, so a failure never leaves a partial pack behind.
  std::vector<std::uint8_t> pack;
  for (int id = 0; id < SFX_COUNT; ++id) {
    const char *name = Sfx_File_Names[id];
    if (!R3AVuzi.File_Exists(name)) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Save R3AVuzi.File_Exists %s FAILED", name);
      return 0;
    }
    std::FILE *f = Os_Open(name, "rb");
    if (!f) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Save() CreateFile audio file %d OPEN READ FAILED", id);
      return 0;
    }
    long audio_size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) audio_size = std::ftell(f);
    if (audio_size < 0 || audio_size > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Save() GetFileSize %d FAILED", id);
      std::fclose(f);
      return 0;
    }
    std::uint8_t *audio = static_cast<std::uint8_t *>(R3AVuzi.Malloc(static_cast<int>(audio_size)));
    if (!audio) {
      D3DError_Log.Error_Printf("FMOD_Sfx::Save() R3AVuzi.Malloc audio %d (%ld) FAILED", id, audio_size);
      std::fclose(f);
      return 0;
    }
    std::size_t got = std::fread(audio, 1, static_cast<std::size_t>(audio_size), f);
    bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error || got != static_cast<std::size_t>(audio_size)) {
      if (read_error)
        D3DError_Log.Error_Printf("FMOD_Sfx::Save() ReadFile %d (%s)FAILED %ld bytes read audio size %ld", id, name,
                                  static_cast<long>(got), audio_size);
      else
        D3DError_Log.Error_Printf("FMOD_Sfx::Save(): Invalid file read of %ld bytes EXPECTED: %ld bytes",
                                  static_cast<long>(got), audio_size);
      R3AVuzi.Free(audio, static_cast<std::uint32_t>(audio_size));
      return 0;
    }
    std::uint32_t n = static_cast<std::uint32_t>(audio_size);
    const std::uint8_t size_bytes[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    pack.insert(pack.end(), size_bytes, size_bytes + 4);
    pack.insert(pack.end(), audio, audio + got);
    R3AVuzi.Free(audio, static_cast<std::uint32_t>(audio_size));
  }
  if (!Os_Write_File_Atomic(SFX_PACK_FILE_NAME, pack.data(), pack.size())) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Save() WriteFile FAILED");
    return 0;
  }
  return 1;
}

// Goes on past a failed release, so no slot keeps a stale pointer. The system must still exist for
// the samples to be released.
int FMOD_Sfx::Free_All_Samples() {
  int result = 1;
  for (Sfx_Slot &s : slot) {
    if (s.sound && system && !Audio_Ok(system->Sound_Release(s.sound), "FMOD_Sfx::Free_All_Samples")) result = 0;
    s.sound = nullptr;
    s.channel = Audio_Channel{};
  }
  return result;
}

// The other two overloads end here. A play that is unwanted or impossible (bad id, attract play,
// pause, lock, empty slot, too quiet) returns 1 and leaves the slot as it was.
int FMOD_Sfx::Play(int id, bool loop, float volume, float pan) {
  if (!Valid(id)) return 1;
  // Only the effects obey attract play and pause; the loop pieces pass. Open options let effects
  // through a pause.
  if (id < SFX_FIRST_LOOP_PIECE) {
    if (Attract_Play() && id != kId_Message_Char && id != kId_Option_Select) return 1;
    if (D3DGlobals.paused && !Game_State::Options_Open()) return 1;
  }
  Sfx_Slot &s = slot[id];
  if (!setup || !s.sound || s.busy) return 1;
  // The default is replaced before the silence test, so a low effects setting drops these plays
  // too.
  if (volume == kDefault) volume = Effects_Volume();
  if (volume <= kSilent) return 1;
  // The loop mode is set for every play: a sound once played looping plays once when next asked to.
  if (!Audio_Ok(system->Sound_Set_Mode(s.sound, loop ? AUDIO_LOOP_NORMAL : AUDIO_LOOP_OFF), "FMOD_Sfx:Play")) return 0;
  Audio_Channel channel;
  // Started paused and let go only after volume and pan are set, so nothing is heard at the wrong
  // level or side.
  if (!Audio_Ok(system->Play_Sound(s.sound, true, channel), "FMOD_Sfx:Play")) return 0;
  if (!Audio_Ok(system->Channel_Set_Volume(channel, volume), "FMOD_Sfx:Play")) return 0;
  if (pan == kDefault) pan = 0.0f;
  if (!Audio_Ok(system->Channel_Set_Pan(channel, pan), "FMOD_Sfx:Play")) return 0;
  if (!Audio_Ok(system->Channel_Set_Paused(channel, false), "FMOD_Sfx:Play")) return 0;
  // Busy bars this id until Update_Queue has counted 0.1 s. Fading is cleared because an
  // unfinished fade would go on to quieten and stop the new sound.
  s.channel = channel;
  s.timer = 0.0f;
  s.busy = 1;
  s.fading = 0;
  s.volume = volume;
  return 1;
}

namespace {

// Volume of a world sound: full at the listener, nothing from 150 units away.
float Positional_Volume(float dx, float dy, float dz) {
  // The squared distance is used without a root, so the sound falls off slowly at first: 75 units
  // away, half the range, leaves (22500 - 5625) / 22500 = 0.75 of the effects volume.
  float d = dx * dx + dy * dy + dz * dz;
  // Stopping 1 short of the range leaves 1/22500 of the effects volume at any greater distance,
  // far below kSilent.
  if (d >= kHearing_Range_Squared) d = kHearing_Range_Squared - 1.0f;
  return (kHearing_Range_Squared - d) / kHearing_Range_Squared * Effects_Volume();
}

// Panned by the side the source is on, fully to one side from 25 units across.
float Positional_Pan(float dx) { return std::clamp(dx / kPan_Width, -1.0f, 1.0f); }

} // namespace

// Volume and pan are worked out once, at the start; a source that moves needs the positional
// Volume afterwards. The clamped pan can never equal the -2 default.
int FMOD_Sfx::Play(int id, float x, float y, float z) {
  float lx, ly, lz;
  Listener(lx, ly, lz);
  float volume = Positional_Volume(x - lx, y - ly, z - lz);
  if (volume <= kSilent) return 1;
  if (!Play(id, false, volume, Positional_Pan(x - lx))) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Play - Play FAILED");
    return 0;
  }
  return 1;
}

// The volume is on the 300 scale and is not multiplied by the effects setting; 15 is exactly the
// silence limit and does not play. Pan is centred at 128: 255 gives 127/255, about 0.5.
int FMOD_Sfx::Play(int id, int volume, int pan) {
  float v = static_cast<float>(volume) / 300.0f;
  if (v <= kSilent) return 1;
  if (!Play(id, false, v, static_cast<float>(pan - 128) / 255.0f)) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Play - Play FAILED");
    return 0;
  }
  return 1;
}

// The handle is dropped even when the stop fails, so a second call does nothing. The retrigger
// lock stays, and a new play still waits for it.
int FMOD_Sfx::Stop(int id) {
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  AUDIO_RESULT r = system->Channel_Stop(slot[id].channel);
  slot[id].channel = Audio_Channel{};
  return Audio_Ok(r, "FMOD_Sfx::Stop") ? 1 : 0;
}

// Only begins the end: Update_Queue lowers the volume and stops the channel, so this takes effect
// when frames run.
int FMOD_Sfx::Stop_Looping(int id) {
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  Sfx_Slot &s = slot[id];
  if (s.sound && !Audio_Ok(system->Sound_Set_Mode(s.sound, AUDIO_LOOP_OFF), "FMOD_Sfx:FMOD_Sfx::Stop_Looping"))
    return 0;
  s.fading = 1;
  s.fade_rate = kStop_Looping_Fade_Rate;
  return 1;
}

// Volume comes first and id second, both int, so swapped arguments still compile.
int FMOD_Sfx::Volume(int volume, int id) {
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  return Audio_Ok(system->Channel_Set_Volume(slot[id].channel, static_cast<float>(volume) / 300.0f), "FMOD_Sfx:Volume")
             ? 1
             : 0;
}

int FMOD_Sfx::Volume(float volume, int id) {
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  return Audio_Ok(system->Channel_Set_Volume(slot[id].channel, std::clamp(volume, 0.0f, 1.0f)), "FMOD_Sfx:Volume") ? 1
                                                                                                                   : 0;
}

// Follows a moving source while its sound plays. Nothing is stopped for being too quiet, so a
// source that leaves the range keeps its channel and can be heard again when it returns.
int FMOD_Sfx::Volume(int id, float x, float y, float z) {
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  if (Attract_Play() && !Game_State::Options_Open()) return 1;
  float lx, ly, lz;
  Listener(lx, ly, lz);
  Audio_Channel channel = slot[id].channel;
  if (!Audio_Ok(system->Channel_Set_Volume(channel, Positional_Volume(x - lx, y - ly, z - lz)), "FMOD_Sfx:Volume"))
    return 0;
  return Audio_Ok(system->Channel_Set_Pan(channel, Positional_Pan(x - lx)), "FMOD_Sfx:Volume") ? 1 : 0;
}

// The answer is in playing; the return value only says whether asking worked. An id without a
// channel counts as not playing.
int FMOD_Sfx::Is_Playing(int id, bool &playing) {
  playing = false;
  if (!setup || !Valid(id) || slot[id].channel.Is_Null()) return 1;
  AUDIO_RESULT r = system->Channel_Is_Playing(slot[id].channel, playing);
  if (!Audio_Succeeded(r)) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Is_Playing - %d %s FAILED", id, Sfx_File_Names[id]);
    playing = false;
    return 0;
  }
  return 1;
}

// Free refers to the 0.1 s retrigger lock, not to silence: a long sound may still be playing.
bool FMOD_Sfx::Is_Free(int id) const { return Valid(id) && !slot[id].busy; }

int FMOD_Sfx::Reset_Queue() {
  for (Sfx_Slot &s : slot) {
    s.busy = 0;
    s.timer = 0.0f;
    s.fading = 0;
  }
  return 1;
}

int FMOD_Sfx::Pause_All(bool paused) {
  if (!setup) return 1;
  // A stream the user paused stays paused when everything resumes: the sound system keeps each
  // channel's own pause under the master pause.
  return Audio_Ok(system->Set_Master_Paused(paused), "FMOD_Sfx::Pause_All") ? 1 : 0;
}

int FMOD_Sfx::Update_Queue(float frame_time) {
  for (int id = 0; id < SFX_COUNT; ++id) {
    Sfx_Slot &s = slot[id];
    if (s.busy) {
      s.timer += frame_time;
      // With frames of 0.04 s the timer reads 0.04, 0.08 and 0.12, so the third frame frees the
      // id.
      if (s.timer >= kRetrigger_Seconds) s.busy = 0;
    }
    if (s.fading) {
      // A fade from 0.5 with frames of 2 ms goes to 0.5 - 0.002 * 170 = 0.16 and then to 0.
      s.volume = std::max(s.volume - frame_time * s.fade_rate, 0.0f);
      if (!Volume(s.volume, id)) {
        D3DError_Log.Error_Printf("FMOD_Sfx::Update_Queue - Volume FAILED");
        return 0;
      }
      if (s.volume <= 0.0f) {
        s.fading = 0;
        if (!Stop(id)) {
          D3DError_Log.Error_Printf("FMOD_Sfx::Update_Queue - Stop FAILED");
          return 0;
        }
      }
    }
  }
  return 1;
}

// The queue goes first, so its volume changes and stops are made before the system's own update.
int FMOD_Sfx::Frame_Move(Gpu_Device *, float frame_time) {
  TRACE_METHOD("FMOD_Sfx::Frame_Move");
  if (!setup) return 1;
  if (!Update_Queue(frame_time)) {
    D3DError_Log.Error_Printf("FMOD_Sfx::Frame_Move - Update_Queue FAILED");
    return 0;
  }
  return Audio_Ok(system->Update(), "FMOD_Sfx::Frame_Move") ? 1 : 0;
}

// The samples go while the system that releases them still exists. It also clears up after a Setup
// that failed half way, and a second call finds nothing to release.
int FMOD_Sfx::Cleanup() {
  TRACE_METHOD("FMOD_Sfx::Cleanup");
  Reset_Queue();
  Free_All_Samples();
  if (system) {
    system->Close();
    delete system;
    system = nullptr;
  }
  setup = 0;
  return 1;
}

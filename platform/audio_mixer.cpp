// The sound system on SDL2_mixer. The mixer differs from the calls the game makes in four places:
// - no paused start: a paused play only reserves its channel and keeps volume and pan; unpausing starts it;
// - the loop mode is fixed when a channel starts: a sound's mode applies to its next play;
// - channel numbers are reused: each play gets a number, and a handle with an older number is stale;
// - no master group: the master pause is kept here, on top of each channel's own pause.
// Everything runs on the game thread; no mixer callback is used, so no state is shared with the audio thread.
#include "platform/audio_backends.h"
#include "platform/os.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A RIFF WAVE file whose chunks claim more bytes than it holds: the decoder would allocate what the header
// claims (gigabytes from a few crafted bytes) before finding the data missing.
bool Wave_Claims_Too_Much(const unsigned char *p, std::size_t size) {
  // The decoder also takes a bare "WAVE" form without its RIFF header: its chunks start at once.
  std::size_t at = 0;
  if (size >= 4 && std::memcmp(p, "WAVE", 4) == 0)
    at = 4;
  else if (size >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0)
    at = 12;
  else
    return false;
  while (size - at >= 8) {
    const std::uint64_t length = static_cast<std::uint64_t>(p[at + 4]) | static_cast<std::uint64_t>(p[at + 5]) << 8 |
                                 static_cast<std::uint64_t>(p[at + 6]) << 16 | static_cast<std::uint64_t>(p[at + 7]) << 24;
    if (length > size - at - 8) return true;
    at += 8 + static_cast<std::size_t>(length) + (length & 1);
    if (at > size) break;
  }
  return false;
}

// Longest sample decoded whole. The game's effects last a few seconds, and a decoded second of output takes
// 176 KB: a few MB of Ogg Vorbis silence would otherwise decode to gigabytes.
constexpr double kMax_Sample_Seconds = 30.0;

// Reads a sample's headers through the stream decoders (which refuse what the sample decoders refuse) and
// its play length; false with the reason when it cannot or must not be decoded whole.
bool Sample_Can_Be_Decoded(const void *data, std::size_t length, std::string &why) {
  if (Wave_Claims_Too_Much(static_cast<const unsigned char *>(data), length)) {
    why = "a WAV chunk claims more bytes than the file holds";
    return false;
  }
  SDL_RWops *rw = SDL_RWFromConstMem(data, static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
  if (!rw) {
    why = SDL_GetError();
    return false;
  }
  // Closed here rather than by the mixer, whose decoders leave it open on some broken files.
  Mix_Music *probe = Mix_LoadMUS_RW(rw, 0);
  SDL_RWclose(rw);
  if (!probe) {
    why = Mix_GetError();
    return false;
  }
  double seconds = Mix_MusicDuration(probe);
  Mix_FreeMusic(probe);
  if (seconds <= 0.0) seconds = Audio_Ogg_Length_Ms(data, length) / 1000.0;
  if (seconds > kMax_Sample_Seconds) {
    why = "a sample of " + std::to_string(static_cast<long>(seconds)) + " s is longer than the " +
          std::to_string(static_cast<int>(kMax_Sample_Seconds)) + " s an effect may last";
    return false;
  }
  return true;
}

struct Mixer_Sound final : Backend_Sound {
  Mix_Chunk *chunk = nullptr;
  Mix_Music *music = nullptr;
  // A sample made from memory keeps its file's bytes and is decoded when it is first played or measured:
  // most of the pack is never heard in a run, and decoded it is ten times the size.
  std::vector<std::uint8_t> encoded;
  bool undecodable = false;
};

constexpr int kOutput_Rate = 44100;
constexpr int kOutput_Chunk = 1024; // about 23 ms of latency
constexpr int kMax_Channels = 4095;

struct Channel_State {
  std::uint32_t play = 0; // number of the current play
  Mixer_Sound *sound = nullptr;
  bool started = false; // false: reserved by a paused play and not yet heard
  bool loop = false;
  bool own_paused = false;
  float volume = 1.0f;
  float pan = 0.0f;
};

bool g_mixer_open = false;

class Mixer_System final : public Audio_System {
public:
  ~Mixer_System() override { Close(); }
  const char *Backend_Name() const override { return "SDL2_mixer"; }
  const char *Last_Error_Text() const override { return error_.c_str(); }

  AUDIO_RESULT Get_Version(std::uint32_t &version) override {
    const SDL_version *v = Mix_Linked_Version();
    version = static_cast<std::uint32_t>(v->major) << 16 | static_cast<std::uint32_t>(v->minor) << 8 | v->patch;
    return AUDIO_OK;
  }

  AUDIO_RESULT Init(int max_channels, std::uint32_t) override {
    if (initialised_ || g_mixer_open) return AUDIO_ERR_ALREADY_INITIALISED;
    if (max_channels < 1 || max_channels > kMax_Channels) return AUDIO_ERR_BAD_PARAMETER;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error_ = SDL_GetError();
      return AUDIO_ERR_OUTPUT_INIT;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(kOutput_Rate, AUDIO_S16SYS, 2, kOutput_Chunk) != 0) {
      error_ = Mix_GetError();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return AUDIO_ERR_OUTPUT_INIT;
    }
    if (!Mix_HasChunkDecoder("OGG")) {
      error_ = "no Ogg Vorbis decoder";
      Mix_CloseAudio();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return AUDIO_ERR_NO_DECODER;
    }
    Mix_AllocateChannels(max_channels);
    channels_ = max_channels;
    state_.assign(static_cast<std::size_t>(max_channels) + 1, Channel_State{});
    master_paused_ = false;
    initialised_ = true;
    g_mixer_open = true;
    return AUDIO_OK;
  }

  AUDIO_RESULT Close() override {
    if (!initialised_) return AUDIO_OK;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (Mixer_Sound *s : sounds_)
      Free(s);
    sounds_.clear();
    state_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
    g_mixer_open = false;
    return AUDIO_OK;
  }

  AUDIO_RESULT Update() override { return initialised_ ? AUDIO_OK : AUDIO_ERR_NOT_INITIALISED; }

  AUDIO_RESULT Create_Sound(const char *game_path, std::uint32_t mode, Audio_Sound *&sound) override {
    sound = nullptr;
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    if (!game_path) return AUDIO_ERR_BAD_PARAMETER;
    if (!Os_File_Exists(game_path)) return AUDIO_ERR_FILE_NOT_FOUND;
    std::string path = Os_Path(game_path);
    Mixer_Sound *s = new Mixer_Sound;
    s->loop = (mode & AUDIO_LOOP_NORMAL) != 0;
    if (mode & AUDIO_CREATE_STREAM) {
      s->music = Mix_LoadMUS(path.c_str());
      if (s->music) {
        double seconds = Mix_MusicDuration(s->music);
        s->length_ms = seconds > 0.0 ? static_cast<std::uint32_t>(std::min(seconds * 1000.0, 4.0e9)) : 0;
      }
    } else {
      std::string bytes;
      if (!Os_Read_File(game_path, bytes)) {
        delete s;
        return AUDIO_ERR_FILE_NOT_FOUND;
      }
      std::string why;
      SDL_RWops *rw = !Sample_Can_Be_Decoded(bytes.data(), bytes.size(), why)
                          ? nullptr
                          : SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
      if (rw) {
        s->chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
      } else {
        Mix_SetError("%s", why.c_str());
      }
      if (s->chunk) s->length_ms = Chunk_Length_Ms(s->chunk);
    }
    if (!s->music && !s->chunk) {
      error_ = Mix_GetError();
      delete s;
      return AUDIO_ERR_FORMAT;
    }
    sounds_.push_back(s);
    sound = s;
    return AUDIO_OK;
  }

  AUDIO_RESULT Create_Sound_From_Memory(const void *data, std::size_t length, std::uint32_t mode,
                                        Audio_Sound *&sound) override {
    sound = nullptr;
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    if (!data || length == 0 || length > INT_MAX || (mode & AUDIO_CREATE_STREAM)) return AUDIO_ERR_BAD_PARAMETER;
    // Only its headers are read now; it is decoded when first heard.
    if (!Sample_Can_Be_Decoded(data, length, error_)) return AUDIO_ERR_FORMAT;
    Mixer_Sound *s = new Mixer_Sound;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    s->encoded.assign(bytes, bytes + length);
    s->loop = (mode & AUDIO_LOOP_NORMAL) != 0;
    sounds_.push_back(s);
    sound = s;
    return AUDIO_OK;
  }

  AUDIO_RESULT Sound_Set_Mode(Audio_Sound *handle, std::uint32_t mode) override {
    return Backend_Set_Mode(Known(handle), mode);
  }

  AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *handle, std::uint32_t &milliseconds) override {
    Mixer_Sound *sound = Known(handle);
    if (sound) Decode(sound);
    return Backend_Get_Length_Ms(sound, milliseconds);
  }

  AUDIO_RESULT Sound_Release(Audio_Sound *handle) override {
    Mixer_Sound *sound = Known(handle);
    if (!sound) return AUDIO_ERR_BAD_PARAMETER;
    for (std::size_t i = 0; i < state_.size(); ++i)
      if (state_[i].sound == sound) Halt(static_cast<int>(i));
    Free(sound);
    sounds_.erase(std::find(sounds_.begin(), sounds_.end(), sound));
    return AUDIO_OK;
  }

  AUDIO_RESULT Play_Sound(Audio_Sound *handle, bool paused, Audio_Channel &channel) override {
    channel = Audio_Channel{};
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    Mixer_Sound *sound = Known(handle);
    if (!sound) return AUDIO_ERR_BAD_PARAMETER;
    // A sample whose data turns out not to decode stays silent, like a damaged file: no channel is taken.
    if (!sound->music && !Decode(sound)) return AUDIO_OK;
    AUDIO_RESULT result = AUDIO_OK;
    int index;
    if (sound->music) {
      index = channels_;
      Halt(index); // one stream at a time
    } else {
      index = Free_Channel();
      if (index < 0) {
        index = Mix_GroupOldest(-1);
        if (index < 0 || index >= channels_) index = 0;
        Halt(index);
        result = AUDIO_CHANNEL_STOLEN;
      }
    }
    Channel_State &st = state_[static_cast<std::size_t>(index)];
    st = Channel_State{};
    st.play = next_play_++;
    st.sound = sound;
    st.loop = sound->loop;
    st.own_paused = paused;
    channel.index = index;
    channel.play = st.play;
    if (!paused && !master_paused_) {
      AUDIO_RESULT r = Start(index);
      if (r != AUDIO_OK) {
        channel = Audio_Channel{};
        return r;
      }
    }
    return result;
  }

  AUDIO_RESULT Channel_Set_Volume(Audio_Channel channel, float volume) override {
    Channel_State *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    st->volume = std::clamp(volume, 0.0f, 1.0f);
    if (st->started) Apply_Volume(channel.index);
    return AUDIO_OK;
  }

  AUDIO_RESULT Channel_Set_Pan(Audio_Channel channel, float pan) override {
    Channel_State *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    st->pan = std::clamp(pan, -1.0f, 1.0f);
    if (st->started) Apply_Pan(channel.index);
    return AUDIO_OK;
  }

  AUDIO_RESULT Channel_Set_Paused(Audio_Channel channel, bool paused) override {
    Channel_State *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    st->own_paused = paused;
    if (master_paused_) return AUDIO_OK;
    if (!st->started) return paused ? AUDIO_OK : Start(channel.index);
    Pause(channel.index, paused);
    return AUDIO_OK;
  }

  AUDIO_RESULT Channel_Set_Priority(Audio_Channel channel, int) override {
    return Live(channel) ? AUDIO_OK : AUDIO_INVALID_HANDLE;
  }

  AUDIO_RESULT Channel_Stop(Audio_Channel channel) override {
    if (!Live(channel)) return AUDIO_INVALID_HANDLE;
    Halt(channel.index);
    return AUDIO_OK;
  }

  AUDIO_RESULT Channel_Is_Playing(Audio_Channel channel, bool &playing) override {
    playing = false;
    Channel_State *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    if (!st->started)
      playing = true;
    else if (channel.index == channels_)
      playing = Mix_PlayingMusic() != 0;
    else
      playing = Mix_Playing(channel.index) != 0;
    return AUDIO_OK;
  }

  AUDIO_RESULT Set_Master_Paused(bool paused) override {
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    if (paused == master_paused_) return AUDIO_OK;
    master_paused_ = paused;
    for (std::size_t i = 0; i < state_.size(); ++i) {
      Channel_State &st = state_[i];
      int index = static_cast<int>(i);
      if (!st.sound || st.own_paused) continue;
      if (!st.started) {
        if (!paused) Start(index); // a play begun while everything was paused starts now
        continue;
      }
      Pause(index, paused);
    }
    return AUDIO_OK;
  }

private:
  bool initialised_ = false;
  int channels_ = 0;
  bool master_paused_ = false;
  std::uint32_t next_play_ = 1;
  std::vector<Channel_State> state_; // the sample channels, then the stream's
  std::vector<Mixer_Sound *> sounds_;
  std::string error_;

  Mixer_Sound *Known(Audio_Sound *sound) const {
    for (Mixer_Sound *s : sounds_)
      if (s == sound) return s;
    return nullptr;
  }

  Channel_State *Live(Audio_Channel channel) {
    if (!initialised_ || channel.index < 0 || channel.index > channels_) return nullptr;
    Channel_State &st = state_[static_cast<std::size_t>(channel.index)];
    return st.sound && st.play == channel.play ? &st : nullptr;
  }

  // Decodes a sample made from memory on its first use; false when it cannot be heard.
  bool Decode(Mixer_Sound *s) {
    if (s->chunk || s->music) return true;
    if (s->undecodable || s->encoded.empty()) return false;
    SDL_RWops *rw = SDL_RWFromConstMem(s->encoded.data(), static_cast<int>(s->encoded.size()));
    s->chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s->chunk) {
      error_ = Mix_GetError();
      s->undecodable = true;
      return false;
    }
    s->length_ms = Chunk_Length_Ms(s->chunk);
    std::vector<std::uint8_t>().swap(s->encoded);
    return true;
  }

  static std::uint32_t Chunk_Length_Ms(const Mix_Chunk *chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    std::uint64_t frame_bytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    if (frame_bytes == 0) return 0;
    return static_cast<std::uint32_t>(chunk->alen / frame_bytes * 1000u / static_cast<std::uint64_t>(frequency));
  }

  int Free_Channel() const {
    for (int i = 0; i < channels_; ++i) {
      const Channel_State &st = state_[static_cast<std::size_t>(i)];
      bool reserved = st.sound && !st.started;
      if (!reserved && !Mix_Playing(i)) return i;
    }
    return -1;
  }

  void Apply_Volume(int index) {
    int v = static_cast<int>(std::lround(state_[static_cast<std::size_t>(index)].volume * MIX_MAX_VOLUME));
    if (index == channels_)
      Mix_VolumeMusic(v);
    else
      Mix_Volume(index, v);
  }

  // Full volume on the near side, the far side fading out towards the end of the range.
  void Apply_Pan(int index) {
    if (index == channels_) return; // streams play as they are
    float pan = state_[static_cast<std::size_t>(index)].pan;
    auto side = [](float f) { return static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, f))); };
    Mix_SetPanning(index, side(1.0f - pan), side(1.0f + pan));
  }

  AUDIO_RESULT Start(int index) {
    Channel_State &st = state_[static_cast<std::size_t>(index)];
    st.started = true;
    Apply_Volume(index);
    int r;
    if (index == channels_) {
      r = Mix_PlayMusic(st.sound->music, st.loop ? -1 : 0);
    } else {
      Apply_Pan(index);
      r = Mix_PlayChannel(index, st.sound->chunk, st.loop ? -1 : 0) == index ? 0 : -1;
    }
    if (r != 0) {
      error_ = Mix_GetError();
      st = Channel_State{st.play};
      return AUDIO_ERR_PLAY;
    }
    return AUDIO_OK;
  }

  void Pause(int index, bool paused) {
    if (index == channels_) {
      if (paused)
        Mix_PauseMusic();
      else
        Mix_ResumeMusic();
    } else {
      if (paused)
        Mix_Pause(index);
      else
        Mix_Resume(index);
    }
  }

  // Stops the channel's play, if any, and makes its handles stale.
  void Halt(int index) {
    Channel_State &st = state_[static_cast<std::size_t>(index)];
    if (st.started) {
      if (index == channels_)
        Mix_HaltMusic();
      else
        Mix_HaltChannel(index);
    }
    st = Channel_State{};
    st.play = next_play_++;
  }

  static void Free(Mixer_Sound *s) {
    if (s->chunk) Mix_FreeChunk(s->chunk);
    if (s->music) Mix_FreeMusic(s->music);
    delete s;
  }
};

} // namespace

Audio_System *Audio_Create_Mixer_System() { return new Mixer_System; }

// A sound system for the ambience and music tests: it records every play and lets the test say when a
// play has ended, so pieces and tracks end on the frame the test chooses instead of after real time.
#pragma once
#include "ogg_fixture.h"
#include "platform/audio.h"
#include "recording_audio.h"
#include "sound/sfx.h"

#include <set>
#include <string>
#include <vector>

class Scripted_Audio final : public Recording_Audio_Base {
public:
  struct Play {
    int sound = -1; // creation order: in a loaded sound pack, the sound id
    std::string path;
    float volume = -1.0f, pan = -9.0f;
    bool paused = true, stopped = false, ended = false;
  };
  struct Sound final : Audio_Sound {
    int number = 0;
    std::string path;
  };
  std::vector<Play> plays;
  int calls = 0; // every call, whatever it was
  std::vector<std::string> streams_opened;
  std::set<std::string> unreadable; // stream paths that open as corrupt data
  std::uint32_t stream_length_ms = 60000;

  // The latest play of a sound ends by itself.
  void End(int sound) {
    for (auto p = plays.rbegin(); p != plays.rend(); ++p)
      if (p->sound == sound) {
        p->ended = true;
        return;
      }
  }
  // The play that sounds now, newest first, or null.
  const Play *Sounding(int sound) const {
    for (auto p = plays.rbegin(); p != plays.rend(); ++p)
      if (p->sound == sound) return p->stopped || p->ended ? nullptr : &*p;
    return nullptr;
  }
  std::vector<int> Sounding_Ids() const {
    std::set<int> ids;
    for (const Play &p : plays)
      if (!p.stopped && !p.ended) ids.insert(p.sound);
    return {ids.begin(), ids.end()};
  }

  AUDIO_RESULT Create_Sound(const char *path, std::uint32_t mode, Audio_Sound *&s) override {
    ++calls;
    s = nullptr;
    if (mode & AUDIO_CREATE_STREAM) {
      streams_opened.push_back(path);
      if (unreadable.count(path)) return AUDIO_ERR_FORMAT;
    }
    New(s, path);
    return AUDIO_OK;
  }
  AUDIO_RESULT Create_Sound_From_Memory(const void *, std::size_t, std::uint32_t, Audio_Sound *&s) override {
    New(s, "");
    return AUDIO_OK;
  }
  AUDIO_RESULT Sound_Set_Mode(Audio_Sound *, std::uint32_t) override {
    ++calls;
    return AUDIO_OK;
  }
  AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *, std::uint32_t &ms) override {
    ++calls;
    ms = stream_length_ms;
    return AUDIO_OK;
  }
  AUDIO_RESULT Sound_Release(Audio_Sound *s) override {
    ++calls;
    delete static_cast<Sound *>(s);
    return AUDIO_OK;
  }
  AUDIO_RESULT Play_Sound(Audio_Sound *s, bool paused, Audio_Channel &c) override {
    ++calls;
    Play p;
    p.sound = static_cast<Sound *>(s)->number;
    p.path = static_cast<Sound *>(s)->path;
    p.paused = paused;
    plays.push_back(p);
    c.index = static_cast<int>(plays.size()) - 1;
    c.play = 1;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Volume(Audio_Channel c, float v) override {
    ++calls;
    At(c).volume = v;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Pan(Audio_Channel c, float p) override {
    ++calls;
    At(c).pan = p;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Paused(Audio_Channel c, bool p) override {
    ++calls;
    At(c).paused = p;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Set_Priority(Audio_Channel, int) override {
    ++calls;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Stop(Audio_Channel c) override {
    ++calls;
    At(c).stopped = true;
    return AUDIO_OK;
  }
  AUDIO_RESULT Channel_Is_Playing(Audio_Channel c, bool &playing) override {
    ++calls;
    playing = !At(c).stopped && !At(c).ended;
    return AUDIO_OK;
  }
  AUDIO_RESULT Set_Master_Paused(bool paused) override {
    master_paused = paused;
    return AUDIO_OK;
  }
  bool master_paused = false;

private:
  int next_number_ = 0;
  void New(Audio_Sound *&s, const char *path) {
    Sound *sound = new Sound;
    sound->number = next_number_++;
    sound->path = path;
    s = sound;
  }
  Play &At(Audio_Channel c) { return plays.at(static_cast<std::size_t>(c.index)); }
};

// Sets the sound module up on a new Scripted_Audio, which the module owns from then on, over a pack of
// stand-in entries written to the current folder. Null when that fails.
inline Scripted_Audio *Setup_Sfx_On_Scripted_Audio() {
  if (!Write_Sound_Pack(SFX_PACK_FILE_NAME,
                        std::vector<std::vector<std::uint8_t>>(SFX_COUNT, std::vector<std::uint8_t>(8, 1))))
    return nullptr;
  Scripted_Audio *audio = new Scripted_Audio;
  D3DSfx.system = audio;
  return D3DSfx.Setup() == 1 ? audio : nullptr;
}

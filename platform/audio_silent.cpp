// The sound system of a machine without a sound device: nothing is heard, but every call behaves as on
// the mixer, so the game runs the same. Plays last as long as their sounds would (Ogg lengths are read
// from the files' headers), so modules that wait for a sound to end keep their pace.
#include "platform/audio_backends.h"
#include "platform/os.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Clock in nanoseconds; while it is null, Silent_Now reads the monotonic clock. How long a sound
// has played is worked out from these readings when someone asks, so Update has nothing to
// advance.
std::int64_t (*g_silent_clock)() = nullptr;
std::int64_t Silent_Now() { return g_silent_clock ? g_silent_clock() : Os_Monotonic_Ns(); }

// A length of 0 (unknown) plays until stopped.
struct Silent_Sound final : Backend_Sound {
  bool stream = false;
};

// One playing slot. The sound pointer is borrowed from sounds_, and null marks a slot with nothing
// in it. A slot whose sound has run out keeps its pointer until it is stopped or reused.
struct Silent_Channel {
  std::uint32_t play = 0;
  Silent_Sound *sound = nullptr;
  bool loop = false;
  bool own_paused = false;
  std::int64_t started_ns = 0; // 0: not yet started
  std::int64_t heard_ns = 0;   // time played before the last pause
  std::int64_t resumed_ns = 0; // start of the current stretch of play, 0 while paused
};

class Silent_System final : public Audio_System {
public:
  ~Silent_System() override { Close(); }
  const char *Backend_Name() const override { return "silent"; }
  const char *Last_Error_Text() const override { return ""; }

  AUDIO_RESULT Get_Version(std::uint32_t &version) override {
    version = AUDIO_REQUIRED_VERSION;
    return AUDIO_OK;
  }

  AUDIO_RESULT Init(int max_channels, std::uint32_t) override {
    if (initialised_) return AUDIO_ERR_ALREADY_INITIALISED;
    if (max_channels < 1 || max_channels > 4095) return AUDIO_ERR_BAD_PARAMETER;
    channels_ = max_channels;
    // The extra slot, at index channels_, is for streams: with 32 channels, plain sounds use 0 to
    // 31 and a stream uses 32.
    state_.assign(static_cast<std::size_t>(max_channels) + 1, Silent_Channel{});
    initialised_ = true;
    master_paused_ = false;
    return AUDIO_OK;
  }

  // next_play_ is not set back here, so a channel handle from before Close does not match the
  // plays started after the next Init.
  AUDIO_RESULT Close() override {
    sounds_.clear();
    state_.clear();
    initialised_ = false;
    return AUDIO_OK;
  }

  AUDIO_RESULT Update() override { return initialised_ ? AUDIO_OK : AUDIO_ERR_NOT_INITIALISED; }

  AUDIO_RESULT Create_Sound(const char *game_path, std::uint32_t mode, Audio_Sound *&sound) override {
    sound = nullptr;
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    if (!game_path) return AUDIO_ERR_BAD_PARAMETER;
    std::string bytes;
    if (!Os_Read_File(game_path, bytes)) return AUDIO_ERR_FILE_NOT_FOUND;
    bool stream = (mode & AUDIO_CREATE_STREAM) != 0;
    // A plain sound whose Ogg length comes back as 0 is still accepted and then plays until
    // stopped; only a stream goes on to the MP3 check.
    std::uint32_t length = Audio_Ogg_Length_Ms(bytes.data(), bytes.size());
    // A stream that is neither Ogg nor MP3 is refused, as the mixer's decoders would refuse it.
    if (length == 0 && stream) {
      length = Audio_Mp3_Length_Ms(bytes.data(), bytes.size());
      if (length == 0) return AUDIO_ERR_FORMAT;
    }
    return Add(mode, stream, length, sound);
  }

  AUDIO_RESULT Create_Sound_From_Memory(const void *data, std::size_t length, std::uint32_t mode,
                                        Audio_Sound *&sound) override {
    sound = nullptr;
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    if (!data || length == 0 || (mode & AUDIO_CREATE_STREAM)) return AUDIO_ERR_BAD_PARAMETER;
    return Add(mode, false, Audio_Ogg_Length_Ms(data, length), sound);
  }

  AUDIO_RESULT Sound_Set_Mode(Audio_Sound *handle, std::uint32_t mode) override {
    return Backend_Set_Mode(Known(handle), mode);
  }

  AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *handle, std::uint32_t &milliseconds) override {
    return Backend_Get_Length_Ms(Known(handle), milliseconds);
  }

  AUDIO_RESULT Sound_Release(Audio_Sound *handle) override {
    Silent_Sound *sound = Known(handle);
    if (!sound) return AUDIO_ERR_BAD_PARAMETER;
    // The channels are cleared before the sound is freed, because they hold raw pointers that
    // Playing would follow. Reset also gives each a new play number, so the handles to those plays
    // stop matching.
    for (Silent_Channel &st : state_)
      if (st.sound == sound) Reset(st);
    sounds_.erase(std::find_if(sounds_.begin(), sounds_.end(), [sound](const auto &s) { return s.get() == sound; }));
    return AUDIO_OK;
  }

  AUDIO_RESULT Play_Sound(Audio_Sound *handle, bool paused, Audio_Channel &channel) override {
    channel = Audio_Channel{};
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    Silent_Sound *sound = Known(handle);
    if (!sound) return AUDIO_ERR_BAD_PARAMETER;
    std::int64_t now = Silent_Now();
    AUDIO_RESULT result = AUDIO_OK;
    // A stream goes straight to its own slot and replaces the stream already there, still
    // returning AUDIO_OK. A plain sound takes the first slot that is not playing; a paused sound
    // counts as playing and keeps its slot.
    int index = sound->stream ? channels_ : -1;
    for (int i = 0; index < 0 && i < channels_; ++i)
      if (!Playing(state_[static_cast<std::size_t>(i)], now)) index = i;
    // With no slot free, the play that started earliest gives way, and a tie goes to the lowest
    // index. For start times 50, 20 and 90, slot 1 is taken. The play still succeeds, and the
    // result tells the caller that another was cut off.
    if (index < 0) {
      index = 0;
      for (int i = 1; i < channels_; ++i)
        if (state_[static_cast<std::size_t>(i)].started_ns < state_[static_cast<std::size_t>(index)].started_ns)
          index = i;
      result = AUDIO_CHANNEL_STOLEN;
    }
    Silent_Channel &st = state_[static_cast<std::size_t>(index)];
    Reset(st);
    st.sound = sound;
    // The loop flag is copied for this play, so changing it on the sound later affects only plays
    // started after that.
    st.loop = sound->loop;
    st.own_paused = paused;
    st.started_ns = now;
    // When either pause holds, resumed_ns stays 0 and no time is counted until Apply_Pause starts
    // the stretch.
    if (!paused && !master_paused_) st.resumed_ns = now;
    channel.index = index;
    channel.play = st.play;
    return result;
  }

  AUDIO_RESULT Channel_Set_Volume(Audio_Channel channel, float) override {
    return Live(channel) ? AUDIO_OK : AUDIO_INVALID_HANDLE;
  }
  AUDIO_RESULT Channel_Set_Pan(Audio_Channel channel, float) override {
    return Live(channel) ? AUDIO_OK : AUDIO_INVALID_HANDLE;
  }
  AUDIO_RESULT Channel_Set_Priority(Audio_Channel channel, int) override {
    return Live(channel) ? AUDIO_OK : AUDIO_INVALID_HANDLE;
  }

  AUDIO_RESULT Channel_Set_Paused(Audio_Channel channel, bool paused) override {
    Silent_Channel *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    st->own_paused = paused;
    Apply_Pause(*st, Silent_Now());
    return AUDIO_OK;
  }

  AUDIO_RESULT Channel_Stop(Audio_Channel channel) override {
    Silent_Channel *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    Reset(*st);
    return AUDIO_OK;
  }

  // A sound that has run to its end gives AUDIO_OK with playing false while its slot is not
  // reused; after a stop or reuse the old handle gives AUDIO_INVALID_HANDLE.
  AUDIO_RESULT Channel_Is_Playing(Audio_Channel channel, bool &playing) override {
    playing = false;
    Silent_Channel *st = Live(channel);
    if (!st) return AUDIO_INVALID_HANDLE;
    playing = Playing(*st, Silent_Now());
    return AUDIO_OK;
  }

  AUDIO_RESULT Set_Master_Paused(bool paused) override {
    if (!initialised_) return AUDIO_ERR_NOT_INITIALISED;
    master_paused_ = paused;
    std::int64_t now = Silent_Now();
    // Covers the stream slot as well. own_paused is left alone, so lifting the master pause does
    // not start a channel that was paused by itself.
    for (Silent_Channel &st : state_)
      if (st.sound) Apply_Pause(st, now);
    return AUDIO_OK;
  }

private:
  bool initialised_ = false;
  bool master_paused_ = false;
  int channels_ = 0;
  std::uint32_t next_play_ = 1;
  std::vector<Silent_Channel> state_;
  std::vector<std::unique_ptr<Silent_Sound>> sounds_;

  // sounds_ owns the sound and the caller gets a plain pointer. Each sound has its own allocation,
  // so that pointer stays good when the vector grows.
  AUDIO_RESULT Add(std::uint32_t mode, bool stream, std::uint32_t length, Audio_Sound *&sound) {
    auto s = std::make_unique<Silent_Sound>();
    s->loop = (mode & AUDIO_LOOP_NORMAL) != 0;
    s->stream = stream;
    s->length_ms = length;
    sound = s.get();
    sounds_.push_back(std::move(s));
    return AUDIO_OK;
  }

  // Compares addresses without following the handle, so a null or released pointer can be passed
  // in and gives null.
  Silent_Sound *Known(Audio_Sound *sound) const {
    for (const auto &s : sounds_)
      if (s.get() == sound) return s.get();
    return nullptr;
  }

  // Index channels_ itself is valid here, since it is the stream slot. The play number tells this
  // play from earlier ones in the same slot.
  Silent_Channel *Live(Audio_Channel channel) {
    if (!initialised_ || channel.index < 0 || channel.index > channels_) return nullptr;
    Silent_Channel &st = state_[static_cast<std::size_t>(channel.index)];
    return st.sound && st.play == channel.play ? &st : nullptr;
  }

  // Every reset uses up a play number, which is what makes handles to the previous play stale.
  // Play_Sound relies on this and hands out the number set here.
  void Reset(Silent_Channel &st) {
    st = Silent_Channel{};
    st.play = next_play_++;
  }

  // Closes or opens a stretch of play; calling it again with nothing changed does nothing. Resumed
  // at 1000 and paused at 1300, a channel has heard 300; resumed at 2000 and asked at 2100, it has
  // heard 400.
  void Apply_Pause(Silent_Channel &st, std::int64_t now) {
    bool paused = st.own_paused || master_paused_;
    if (paused && st.resumed_ns) {
      st.heard_ns += now - st.resumed_ns;
      st.resumed_ns = 0;
    } else if (!paused && !st.resumed_ns) {
      st.resumed_ns = now;
    }
  }

  static bool Playing(const Silent_Channel &st, std::int64_t now) {
    if (!st.sound) return false;
    if (st.loop || st.sound->length_ms == 0) return true;
    std::int64_t heard = st.heard_ns + (st.resumed_ns ? now - st.resumed_ns : 0);
    // Widened before multiplying, as milliseconds to nanoseconds soon passes 32 bits: 5000 ms is
    // 5,000,000,000 ns.
    return heard < static_cast<std::int64_t>(st.sound->length_ms) * 1000000;
  }
};

} // namespace

// Nothing here keeps the pointer, so the caller has to delete it.
Audio_System *Audio_Create_Silent_System() { return new Silent_System; }

// Passing null goes back to the monotonic clock.
void Audio_Set_Silent_Clock(std::int64_t (*clock)()) { g_silent_clock = clock; }

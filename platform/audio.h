// The sound library the sound modules call, shaped like the calls they make, under our own names.
// Two implementations behind one interface: SDL2_mixer (audio_mixer.cpp) and a silent one
// (audio_silent.cpp) for a machine whose sound device cannot be opened.
#pragma once
#include <cstddef>
#include <cstdint>

// Results keep the meanings the sound modules rely on: 0, AUDIO_CHANNEL_STOLEN and
// AUDIO_INVALID_HANDLE all mean the call did what was asked, or that nothing was left to do.
typedef int AUDIO_RESULT;
constexpr AUDIO_RESULT AUDIO_OK = 0;
constexpr AUDIO_RESULT AUDIO_ERR_BAD_PARAMETER = 4;
constexpr AUDIO_RESULT AUDIO_ERR_FILE_NOT_FOUND = 7;
constexpr AUDIO_RESULT AUDIO_ERR_FORMAT = 8;
constexpr AUDIO_RESULT AUDIO_ERR_MEMORY = 9;
// Every channel was busy: the oldest one was stopped and reused for the new play.
constexpr AUDIO_RESULT AUDIO_CHANNEL_STOLEN = 11;
constexpr AUDIO_RESULT AUDIO_ERR_OUTPUT_INIT = 14;
constexpr AUDIO_RESULT AUDIO_ERR_NOT_INITIALISED = 15;
constexpr AUDIO_RESULT AUDIO_ERR_ALREADY_INITIALISED = 16;
constexpr AUDIO_RESULT AUDIO_ERR_NO_DECODER = 17;
constexpr AUDIO_RESULT AUDIO_ERR_PLAY = 18;
// The channel handle names a play that has been replaced since: nothing is done.
constexpr AUDIO_RESULT AUDIO_INVALID_HANDLE = 32;

inline bool Audio_Succeeded(AUDIO_RESULT r) {
  return r == AUDIO_OK || r == AUDIO_CHANNEL_STOLEN || r == AUDIO_INVALID_HANDLE;
}
// A short English text for a result code; never null.
const char *Audio_Error_String(AUDIO_RESULT r);

// Sound modes. A sample is decoded whole when created; a stream is decoded while it plays (one at a time).
enum : std::uint32_t {
  AUDIO_LOOP_OFF = 0x1,
  AUDIO_LOOP_NORMAL = 0x2,
  AUDIO_2D = 0x8,
  AUDIO_SOFTWARE = 0x40,
  AUDIO_CREATE_STREAM = 0x80,
  AUDIO_CREATE_SAMPLE = 0x100,
  AUDIO_OPEN_MEMORY = 0x800,
};

// The library version in the form 0x00MMmmpp; the sound modules refuse anything older than this.
// 2.6.0 is the first with stream lengths.
constexpr std::uint32_t AUDIO_REQUIRED_VERSION = 0x00020600u;

// A loaded sample or an opened stream. Each backend derives its own sounds from this.
struct Audio_Sound {
  virtual ~Audio_Sound() = default;
};

// A play of a sound on a channel. Channels are reused, so a handle also carries the number of the play;
// a handle whose play has been replaced answers AUDIO_INVALID_HANDLE and changes nothing.
struct Audio_Channel {
  int index = -1;
  std::uint32_t play = 0;
  bool Is_Null() const { return index < 0; }
};

class Audio_System {
public:
  virtual ~Audio_System() = default;
  virtual const char *Backend_Name() const = 0;
  virtual AUDIO_RESULT Get_Version(std::uint32_t &version) = 0;
  // Opens the output with this many sample channels (plus one for the stream). AUDIO_ERR_OUTPUT_INIT:
  // no device could be opened; Last_Error_Text says why.
  virtual AUDIO_RESULT Init(int max_channels, std::uint32_t flags) = 0;
  // Stops everything and releases every sound still held; the system may be initialised again.
  virtual AUDIO_RESULT Close() = 0;
  virtual AUDIO_RESULT Update() = 0;
  virtual const char *Last_Error_Text() const = 0;

  // From a game path ("FMOD_Sfx\x.ogg"); AUDIO_CREATE_STREAM in the mode makes a stream.
  virtual AUDIO_RESULT Create_Sound(const char *game_path, std::uint32_t mode, Audio_Sound *&sound) = 0;
  // Samples only; the bytes are decoded at once and may be freed after the call.
  virtual AUDIO_RESULT Create_Sound_From_Memory(const void *data, std::size_t length, std::uint32_t mode,
                                                Audio_Sound *&sound) = 0;
  // Only the loop bits count. A channel already playing keeps the loop mode it started with.
  virtual AUDIO_RESULT Sound_Set_Mode(Audio_Sound *sound, std::uint32_t mode) = 0;
  virtual AUDIO_RESULT Sound_Get_Length_Ms(Audio_Sound *sound, std::uint32_t &milliseconds) = 0;
  // Stops every play of the sound first.
  virtual AUDIO_RESULT Sound_Release(Audio_Sound *sound) = 0;

  // Takes a free channel, or steals the oldest (AUDIO_CHANNEL_STOLEN). A paused play makes no sound until
  // unpaused, so its volume and pan can be set first.
  virtual AUDIO_RESULT Play_Sound(Audio_Sound *sound, bool paused, Audio_Channel &channel) = 0;
  virtual AUDIO_RESULT Channel_Set_Volume(Audio_Channel channel, float volume) = 0; // 0..1
  virtual AUDIO_RESULT Channel_Set_Pan(Audio_Channel channel, float pan) = 0;       // -1 left .. 1 right
  virtual AUDIO_RESULT Channel_Set_Paused(Audio_Channel channel, bool paused) = 0;
  virtual AUDIO_RESULT Channel_Set_Priority(Audio_Channel channel, int priority) = 0;
  virtual AUDIO_RESULT Channel_Stop(Audio_Channel channel) = 0;
  // A paused play counts as playing.
  virtual AUDIO_RESULT Channel_Is_Playing(Audio_Channel channel, bool &playing) = 0;
  // Pauses every channel on top of its own pause state: resuming leaves a channel paused by its own
  // call paused.
  virtual AUDIO_RESULT Set_Master_Paused(bool paused) = 0;
};

enum Audio_Backend { AUDIO_BACKEND_MIXER, AUDIO_BACKEND_SILENT };
// The silent system's clock (nanoseconds) for runs that keep their own time, such as replays; null: the
// monotonic clock.
void Audio_Set_Silent_Clock(std::int64_t (*clock)());

// Creates an uninitialised system. Only one mixer system may be initialised at a time.
AUDIO_RESULT Audio_System_Create(Audio_Backend backend, Audio_System *&system);

#include "platform/audio.h"

#include "platform/audio_backends.h"

namespace {

struct Error_Text {
  AUDIO_RESULT code;
  const char *text;
};

constexpr Error_Text kError_Texts[] = {
    {AUDIO_OK, "No errors."},
    {AUDIO_ERR_BAD_PARAMETER, "An invalid parameter was passed to this function."},
    {AUDIO_ERR_FILE_NOT_FOUND, "File not found."},
    {AUDIO_ERR_FORMAT, "Unsupported file or audio format, or the data is corrupt."},
    {AUDIO_ERR_MEMORY, "Not enough memory or resources."},
    {AUDIO_CHANNEL_STOLEN, "The oldest channel was reused for a new play."},
    {AUDIO_ERR_OUTPUT_INIT, "Error initialising the output device."},
    {AUDIO_ERR_NOT_INITIALISED, "The sound system has not been initialised."},
    {AUDIO_ERR_ALREADY_INITIALISED, "The sound system is already initialised."},
    {AUDIO_ERR_NO_DECODER, "A decoder the game needs is missing from the sound library."},
    {AUDIO_ERR_PLAY, "The sound library could not start the play."},
    {AUDIO_INVALID_HANDLE, "The channel handle names a play that has ended."},
};

} // namespace

const char *Audio_Error_String(AUDIO_RESULT r) {
  for (const Error_Text &e : kError_Texts)
    if (e.code == r) return e.text;
  return "Unknown error.";
}

AUDIO_RESULT Audio_System_Create(Audio_Backend backend, Audio_System *&system) {
  system = backend == AUDIO_BACKEND_MIXER ? Audio_Create_Mixer_System() : Audio_Create_Silent_System();
  return system ? AUDIO_OK : AUDIO_ERR_MEMORY;
}

namespace {

std::uint32_t Read_U32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t Audio_Ogg_Length_Ms(const void *data, std::size_t length) {
  const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
  // First page: 27-byte header, the segment table, then the identification packet
  // ("\x01vorbis", version, channels, rate).
  if (!p || length < 28 || p[0] != 'O' || p[1] != 'g' || p[2] != 'g' || p[3] != 'S') return 0;
  std::size_t packet = 27 + static_cast<std::size_t>(p[26]);
  if (packet + 16 > length || p[packet] != 1 || p[packet + 1] != 'v') return 0;
  std::uint32_t rate = Read_U32(p + packet + 12);
  if (rate == 0) return 0;
  // The last page's granule position is the number of samples per channel.
  for (std::size_t at = length - 14; at > 0; --at) {
    if (p[at] == 'O' && p[at + 1] == 'g' && p[at + 2] == 'g' && p[at + 3] == 'S') {
      std::uint64_t granule =
          static_cast<std::uint64_t>(Read_U32(p + at + 6)) | static_cast<std::uint64_t>(Read_U32(p + at + 10)) << 32;
      if (granule == ~0ull) return 0;
      std::uint64_t ms = granule * 1000u / rate;
      return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(ms);
    }
  }
  return 0;
}

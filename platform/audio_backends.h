// Shared between the audio files only: the two backends' constructors and helpers they both use.
#pragma once
#include "platform/audio.h"

Audio_System *Audio_Create_Mixer_System();
Audio_System *Audio_Create_Silent_System();

// Play length of an Ogg Vorbis file from its headers and last page; 0 when it cannot be told.
std::uint32_t Audio_Ogg_Length_Ms(const void *data, std::size_t length);
// Play length of an MP3 file from its frame headers (after any ID3v2 tag); 0 when the data does not
// open with two well-formed frames in a row, as a decoder would refuse it.
std::uint32_t Audio_Mp3_Length_Ms(const void *data, std::size_t length);

// What both backends keep of a sound, and the two calls they answer alike from it.
struct Backend_Sound : Audio_Sound {
  bool loop = false;
  std::uint32_t length_ms = 0; // 0: unknown
};

// A mode that names a loop state sets it; one that names neither leaves it as it was.
inline AUDIO_RESULT Backend_Set_Mode(Backend_Sound *sound, std::uint32_t mode) {
  if (!sound) return AUDIO_ERR_BAD_PARAMETER;
  if (mode & AUDIO_LOOP_NORMAL)
    sound->loop = true;
  else if (mode & AUDIO_LOOP_OFF)
    sound->loop = false;
  return AUDIO_OK;
}

inline AUDIO_RESULT Backend_Get_Length_Ms(const Backend_Sound *sound, std::uint32_t &milliseconds) {
  milliseconds = sound ? sound->length_ms : 0;
  return sound ? AUDIO_OK : AUDIO_ERR_BAD_PARAMETER;
}

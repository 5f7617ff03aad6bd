// Shared between the audio files only: the two backends' constructors and helpers they both use.
#pragma once
#include "platform/audio.h"

Audio_System *Audio_Create_Mixer_System();
Audio_System *Audio_Create_Silent_System();

// Play length of an Ogg Vorbis file from its headers and last page; 0 when it cannot be told.
std::uint32_t Audio_Ogg_Length_Ms(const void *data, std::size_t length);

// Small MP3 files made on the spot for the music tests.
#pragma once
#include <string>

// A stereo sine tone, 128 kbit/s at 44.1 kHz; amplitude 0..1.
std::string Make_Mp3_Tone(float seconds, float frequency, float amplitude = 0.5f);

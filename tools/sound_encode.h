// Encoders for the generated audio: Ogg Vorbis (sound effects and ambience), PCM WAV (the chime)
// and the check that an encoded Ogg decodes back to what was meant.
#pragma once
#include <string>
#include <vector>

// Encodes interleaved channels (1 or 2) of float samples in -1..1 with fixed settings: variable
// bit rate at the given quality and a fixed stream serial, so the same samples always give the same
// bytes. Empty on failure.
std::string Sound_Encode_Ogg(const std::vector<float> &interleaved, int channels, int rate, float quality);

// A 16-bit PCM WAV file of mono samples.
std::string Sound_Encode_Wav(const std::vector<float> &samples, int rate);

// Decodes an Ogg Vorbis file to interleaved 16-bit samples; false when it is not one.
bool Sound_Decode_Ogg(const std::string &bytes, int &channels, int &rate, std::vector<short> &interleaved);

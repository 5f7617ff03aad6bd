/*
 * Encodes a sine tone, the same on both channels, to MP3 in memory with LAME, and returns an empty
 * string if the encoder can't be set up or reports an error.
 */
#include "mp3_fixture.h"

#include <lame/lame.h>

#include <cmath>
#include <vector>

std::string Make_Mp3_Tone(float seconds, float frequency, float amplitude) {
  constexpr int kRate = 44100;
  lame_global_flags *lame = lame_init();
  if (!lame) return {};
  lame_set_in_samplerate(lame, kRate);
  lame_set_out_samplerate(lame, kRate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  // Without this LAME would put an extra information frame ahead of the audio.
  lame_set_bWriteVbrTag(lame, 0);
  std::string out;
  if (lame_init_params(lame) >= 0) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
      stereo[2 * i] = stereo[2 * i + 1] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / kRate));
    // LAME's worst-case size for one call: one second, 44100 frames, gets 62325 bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * frames + 7200));
    int n = lame_encode_buffer_interleaved_ieee_float(lame, stereo.data(), frames, buffer.data(),
                                                      static_cast<int>(buffer.size()));
    if (n >= 0) {
      out.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(n));
      // The encoder holds back samples until a frame is full, so the end of the tone comes out
      // only here.
      n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
      if (n >= 0)
        out.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(n));
      else
        out.clear();
    }
  }
  lame_close(lame);
  return out;
}

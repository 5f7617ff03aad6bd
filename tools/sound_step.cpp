// Data generator step "sounds": the 101 Ogg Vorbis files of the sound table, the sound pack that
// holds them all, and the chime "Sfx\70.wav".
#include "tools/datagen.h"
#include "tools/sound_effects.h"
#include "tools/sound_encode.h"
#include "tools/text_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr float kEffect_Quality = 0.4f;
constexpr float kLoop_Quality = 0.3f;

struct Made {
  std::string ogg;
  std::string error;
};

// Decodes what was written and checks it is what was meant: the right length and channels, and
// audible.
bool Check_Ogg(const std::string &ogg, int channels, int rate, std::size_t frames, std::string &error) {
  int decoded_channels = 0, decoded_rate = 0;
  std::vector<short> samples;
  if (!Sound_Decode_Ogg(ogg, decoded_channels, decoded_rate, samples)) return error = "does not decode", false;
  if (decoded_channels != channels || decoded_rate != rate) return error = "decodes with the wrong format", false;
  const std::size_t decoded_frames = samples.size() / static_cast<std::size_t>(channels);
  if (decoded_frames + 2 < frames || decoded_frames > frames + 2)
    return error = "decodes to " + std::to_string(decoded_frames) + " frames, not " + std::to_string(frames), false;
  int peak = 0;
  for (short s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  if (peak < 3000) return error = "is nearly silent", false;
  return true;
}

Made Make_Sound(int id) {
  Made made;
  if (id < SOUND_FIRST_LOOP) {
    Synth_Buffer buffer;
    if (!Sound_Make_Effect(id, buffer, made.error)) return made;
    made.ogg = Sound_Encode_Ogg(buffer.samples, 1, buffer.rate, kEffect_Quality);
    if (made.ogg.empty())
      made.error = "the Vorbis encoder refused it";
    else if (!Check_Ogg(made.ogg, 1, buffer.rate, buffer.samples.size(), made.error))
      made.ogg.clear();
  } else {
    std::vector<float> stereo;
    if (!Sound_Make_Loop(id, SOUND_EFFECT_RATE, stereo, made.error)) return made;
    made.ogg = Sound_Encode_Ogg(stereo, 2, SOUND_EFFECT_RATE, kLoop_Quality);
    if (made.ogg.empty())
      made.error = "the Vorbis encoder refused it";
    else if (!Check_Ogg(made.ogg, 2, SOUND_EFFECT_RATE, stereo.size() / 2, made.error))
      made.ogg.clear();
  }
  return made;
}

bool Make_Sounds(const Datagen_Context &context) {
  std::vector<Made> made(SOUND_COUNT);
  // Each sound depends only on its id, so the work is shared out and the files come out the same
  // whatever the number of threads.
  const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w)
    threads.emplace_back([&made, w, workers]() {
      for (int id = static_cast<int>(w); id < SOUND_COUNT; id += static_cast<int>(workers)) made[id] = Make_Sound(id);
    });
  for (std::thread &t : threads) t.join();

  std::string pack;
  for (int id = 0; id < SOUND_COUNT; ++id) {
    if (made[id].ogg.empty()) {
      std::fprintf(stderr, "zorun_datagen: sound %d (%s) %s\n", id, Sound_File_Name(id).c_str(),
                   made[id].error.c_str());
      return false;
    }
    if (!Data_Out_Write(context.output_dir, Sound_File_Name(id), made[id].ogg)) return false;
    const std::uint32_t size = static_cast<std::uint32_t>(made[id].ogg.size());
    for (int b = 0; b < 4; ++b) pack += static_cast<char>((size >> (8 * b)) & 0xFF);
    pack += made[id].ogg;
  }
  // The pack the sound module reads first: every file in id order, each after its u32 size.
  if (!Data_Out_Write(context.output_dir, "FMOD_Sfx\\FMOD_Sfx.dat", pack)) return false;
  const Synth_Buffer chime = Sound_Make_Chime();
  return Data_Out_Write(context.output_dir, "Sfx\\70.wav", Sound_Encode_Wav(chime.samples, chime.rate));
}

Datagen_Register register_sounds("sounds", Make_Sounds);

} // namespace

// Data generator step "music": a few MP3 tracks in "Music\", the default music folder, so the
// custom-music option has something to play. The file names are shown in 3-D text, so they keep to
// the characters it draws.
#include "tools/datagen.h"
#include "tools/music_synth.h"
#include "tools/text_output.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <lame/lame.h>

namespace {

// The renderer and the encoder both take this rate, so a track keeps its pitch and tempo.
constexpr int kTrack_Rate = 44100;

// Returns an empty string when any encoder call fails, which Make_Music then rejects by its size
// check. The input is interleaved, so two floats make one frame.
std::string Encode_Mp3(const std::vector<float> &stereo) {
  lame_global_flags *lame = lame_init();
  if (!lame) return {};
  lame_set_in_samplerate(lame, kTrack_Rate);
  lame_set_out_samplerate(lame, kTrack_Rate);
  lame_set_num_channels(lame, 2);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 5);
  // With the tag on, LAME would reserve a header frame at the front that has to be filled in after
  // encoding.
  lame_set_bWriteVbrTag(lame, 0);
  std::string out;
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  const int frames = static_cast<int>(stereo.size() / 2);
  // LAME's worst case for one call is 1.25 bytes per frame plus 7200. The flush reuses this
  // buffer, so the encoded bytes must be appended to out before it runs.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * frames + 7200));
  const int written = lame_encode_buffer_interleaved_ieee_float(lame, stereo.data(), frames, buffer.data(),
                                                                static_cast<int>(buffer.size()));
  if (written >= 0) {
    out.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(written));
    // The encoder holds back its last samples until it is flushed; without this the end of the
    // track would be missing.
    const int flushed = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (flushed >= 0)
      out.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(flushed));
    else
      out.clear();
  }
  lame_close(lame);
  return out;
}

struct Track {
  const char *file;
  Music_Song song;
};

using C = Music_Chord;

// Each track builds up, lets the tune in, breaks down and comes back.
std::vector<Track> Tracks() {
  std::vector<Track> tracks;
  {
    // Above key 45 (A2) these are A minor, F, C and G. A chord lasts one bar, so a 4-bar section
    // plays the row once and an 8-bar section twice.
    const std::vector<Music_Chord> chords = {C{0, true}, C{8, false}, C{3, false}, C{10, false}};
    Music_Song song;
    song.bpm = 118;
    song.key = 45;
    // The 24 bars at 118 bpm last about 2.03 s each, some 49 s in all. Seed 21 carries the lead's
    // entry, and 22 gives the breakdown another motif.
    song.sections = {{Music_Part_Of(chords, 0.8, 0.0, 0.0, 0.4, 0.0, 3, 5, 2, 0.8, 21), 4},
                     {Music_Part_Of(chords, 0.5, 0.8, 0.9, 0.45, 0.0, 2, 1, 2, 1.0, 21), 8},
                     {Music_Part_Of(chords, 0.4, 0.8, 1.0, 0.35, 0.65, 2, 1, 1, 1.1, 21), 8},
                     {Music_Part_Of(chords, 0.8, 0.5, 0.0, 0.0, 0.6, 3, 5, 1, 0.9, 22), 4}};
    tracks.push_back({"Music\\NEON DRIFT.MP3", song});
  }
  {
    const std::vector<Music_Chord> chords = {C{0, true}, C{0, true}, C{5, true}, C{7, false}};
    Music_Song song;
    song.bpm = 134;
    song.key = 40;
    song.sections = {{Music_Part_Of(chords, 0.5, 0.8, 0.6, 0.0, 0.0, 1, 5, 3, 0.9, 31), 4},
                     {Music_Part_Of(chords, 0.4, 0.9, 1.0, 0.5, 0.0, 4, 2, 3, 1.2, 31), 8},
                     {Music_Part_Of(chords, 0.3, 0.9, 1.0, 0.4, 0.6, 4, 2, 3, 1.25, 32), 8},
                     {Music_Part_Of(chords, 0.4, 0.9, 1.0, 0.5, 0.6, 1, 1, 1, 1.3, 33), 4}};
    tracks.push_back({"Music\\STARFALL.MP3", song});
  }
  {
    const std::vector<Music_Chord> chords = {C{0, false}, C{9, true}, C{5, false}, C{7, false}};
    Music_Song song;
    song.bpm = 96;
    song.key = 48;
    song.sections = {{Music_Part_Of(chords, 0.8, 0.5, 0.0, 0.35, 0.0, 3, 5, 2, 0.8, 41), 4},
                     {Music_Part_Of(chords, 0.6, 0.7, 0.7, 0.4, 0.55, 2, 3, 2, 0.95, 41), 8},
                     {Music_Part_Of(chords, 0.7, 0.6, 0.5, 0.3, 0.55, 3, 3, 1, 0.9, 42), 4}};
    tracks.push_back({"Music\\ORBITAL DAWN.MP3", song});
  }
  return tracks;
}

bool Make_Music(const Datagen_Context &context) {
  const std::vector<Track> tracks = Tracks();
  // Sized before the threads start, so no slot moves while they run and each thread writes only
  // its own.
  std::vector<std::string> encoded(tracks.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    threads.emplace_back([&, i]() { encoded[i] = Encode_Mp3(Music_Render(tracks[i].song, kTrack_Rate, false)); });
  for (std::thread &t : threads) t.join();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    // An MP3 stream is a run of frames, each starting with an 11-bit sync word.
    const std::string &mp3 = encoded[i];
    // The size test comes first so that bytes 0 and 1 exist, and it also catches the empty string.
    // 0xFF supplies eight sync bits and the mask the other three: 0xFB & 0xE0 is 0xE0.
    if (mp3.size() < 4096 || static_cast<unsigned char>(mp3[0]) != 0xFF ||
        (static_cast<unsigned char>(mp3[1]) & 0xE0) != 0xE0) {
      std::fprintf(stderr, "zorun_datagen: the MP3 encoder failed on %s\n", tracks[i].file);
      return false;
    }
    if (!Data_Out_Write(context.output_dir, tracks[i].file, mp3)) return false;
  }
  return true;
}

Datagen_Register register_music("music", Make_Music);

} // namespace

// A little band for the generated music: drums, bass, pad, arpeggio and lead parts following a
// chord progression, rendered bar by bar into stereo. The ambience loop pieces and the music tracks
// are both written with it.
#pragma once
#include <cstdint>
#include <vector>

struct Music_Chord {
  int root; // semitones above the key
  bool minor;
};

// How one stretch of bars is played. Levels are 0 (silent) .. 1.
struct Music_Part {
  std::vector<Music_Chord> chords; // one chord per bar, repeating
  double pad = 0.0, bass = 0.0, drums = 0.0, arp = 0.0, lead = 0.0;
  int bass_pattern = 1;          // 1 driving eighths, 2 syncopated, 3 long notes, 4 walking root-fifth-octave
  int drum_pattern = 1;          // 1 four on the floor, 2 breakbeat, 3 half time, 4 tribal toms, 5 sparse
  int arp_pattern = 1;           // 1 rising sixteenths, 2 up and down eighths, 3 scattered chord tones
  double brightness = 1.0;       // opens the filters
  std::uint64_t melody_seed = 1; // the lead's motif
};

// A part as the song tables list it: the chords, each instrument's level (0 rests it), the three
// patterns, the brightness and the melody's seed.
Music_Part Music_Part_Of(std::vector<Music_Chord> chords, double pad, double bass, double drums, double arp,
                         double lead, int bass_pattern, int drum_pattern, int arp_pattern, double brightness,
                         std::uint64_t melody);

struct Music_Section {
  Music_Part part;
  int bars;
};

struct Music_Song {
  double bpm = 110.0;
  int key = 45; // MIDI note of the key's root (45 = A2)
  std::vector<Music_Section> sections;
};

// Seconds in one bar of four beats.
inline double Music_Bar_Seconds(double bpm) { return 4.0 * 60.0 / bpm; }

// Renders the song to interleaved stereo in -1..1. With wrap set, the ringing after the last bar is
// folded onto the start, so the piece repeats (or joins another piece of the same set) without a
// seam; the first and last milliseconds are faded to silence either way.
std::vector<float> Music_Render(const Music_Song &song, int rate, bool wrap);

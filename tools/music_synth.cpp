/*
 * Renders a song description into interleaved stereo samples by adding synthesised notes to one
 * buffer per instrument and mixing those down. Music_Render walks the sections bar by bar; for
 * each section it draws a lead motif from the part's seed, and Play_Bar turns the part's levels
 * and pattern numbers into notes on a grid of sixteenths. The order after that matters: echoes
 * first, then the reverb fed by the echoed buffers, then the stereo mix, the tail, the level and
 * the fades.
 */
#include "tools/music_synth.h"

#include "tools/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Holds a separate buffer for each instrument, so that echo, reverb send and stereo position can
// differ between them. All buffers get the same rate and length, which lets the mixing loops use
// one index for all of them. The random source starts from a fixed seed and is shared by every
// note.
struct Band {
  int rate;
  Synth_Random random;
  Synth_Buffer drums, bass, pad_left, pad_right, arp_left, arp_right, lead;

  Band(int sample_rate, double seconds)
      : rate(sample_rate), random(0xBA4Dull), drums(sample_rate, seconds), bass(sample_rate, seconds),
        pad_left(sample_rate, seconds), pad_right(sample_rate, seconds), arp_left(sample_rate, seconds),
        arp_right(sample_rate, seconds), lead(sample_rate, seconds) {}

  void Kick(double at, double level) {
    Synth_Voice v;
    v.wave = WAVE_SINE;
    v.start = at;
    v.length = 0.35;
    v.f0 = 150;
    v.f1 = 42;
    v.amp = 0.95 * level;
    v.attack = 0.001;
    v.decay = 0.14;
    Synth_Add(drums, v, random);
    // The click copies the body's start and attack so both layers strike together; at 12 ms it
    // only sharpens the onset.
    Synth_Voice click = v;
    click.wave = WAVE_NOISE;
    click.length = 0.012;
    click.amp = 0.25 * level;
    click.decay = 0.003;
    Synth_Add(drums, click, random);
  }
  void Snare(double at, double level) {
    Synth_Voice v;
    v.wave = WAVE_NOISE;
    v.start = at;
    v.length = 0.22;
    v.amp = 0.55 * level;
    v.attack = 0.001;
    v.decay = 0.07;
    v.filter = FILTER_BAND;
    v.cutoff0 = 1900;
    v.resonance = 0.8;
    Synth_Add(drums, v, random);
    // A short falling tone under the noise gives the drum its body; its wave stays at the
    // Synth_Voice default.
    Synth_Voice tone;
    tone.start = at;
    tone.length = 0.12;
    tone.f0 = 200;
    tone.f1 = 160;
    tone.amp = 0.35 * level;
    tone.attack = 0.001;
    tone.decay = 0.04;
    Synth_Add(drums, tone, random);
  }
  void Hat(double at, double level, bool open) {
    Synth_Voice v;
    v.wave = WAVE_NOISE;
    v.start = at;
    v.length = open ? 0.25 : 0.06;
    v.amp = 0.22 * level;
    v.attack = 0.0005;
    v.decay = open ? 0.09 : 0.018;
    v.filter = FILTER_HIGH;
    v.cutoff0 = 8000;
    Synth_Add(drums, v, random);
  }
  void Tom(double at, double level, double pitch) {
    Synth_Voice v;
    v.start = at;
    v.length = 0.4;
    // The pitch falls to the requested one from 1.8 times as high: 110 starts at 198.
    v.f0 = pitch * 1.8;
    v.f1 = pitch;
    v.amp = 0.6 * level;
    v.attack = 0.001;
    v.decay = 0.12;
    Synth_Add(drums, v, random);
  }
  void Bass(double at, double length, double note, double level, double brightness) {
    Synth_Voice v;
    v.wave = WAVE_SAW;
    v.start = at;
    v.length = length;
    v.f0 = Synth_Note(note);
    v.amp = 0.42 * level;
    v.attack = 0.004;
    // Short notes keep a decay of at least 0.12 s; the 80 per cent share takes over above a length
    // of 0.15 s.
    v.decay = std::max(0.12, length * 0.8);
    v.release = 0.02;
    v.filter = FILTER_LOW;
    v.cutoff0 = 900 * brightness;
    v.cutoff1 = 260 * brightness;
    v.resonance = 1.4;
    Synth_Add(bass, v, random);
    // The sub layer keeps the note, timing and envelope of the saw but drops the filter, so
    // brightness does not change the low end.
    Synth_Voice sub = v;
    sub.wave = WAVE_SINE;
    sub.amp = 0.35 * level;
    sub.filter = FILTER_NONE;
    Synth_Add(bass, sub, random);
  }
  void Pad(double at, double length, double note, double level, double brightness) {
    for (int side = 0; side < 2; ++side) {
      Synth_Voice v;
      v.wave = WAVE_SAW;
      v.start = at;
      v.length = length;
      v.f0 = Synth_Note(note);
      v.amp = 0.12 * level;
      // Attack and release are capped by shares of the length, so together they take at most 70
      // per cent of it. A 2 s chord gets 0.35 and 0.4 s; a 0.5 s chord gets 0.15 and 0.2 s.
      v.attack = std::min(0.35, length * 0.3);
      v.decay = 0;
      v.release = std::min(0.4, length * 0.4);
      // Each side is detuned the opposite way, so left and right differ and the pad sounds wide.
      v.detune = side ? 0.007 : -0.006;
      v.filter = FILTER_LOW;
      v.cutoff0 = 1400 * brightness;
      v.resonance = 0.8;
      Synth_Add(side ? pad_right : pad_left, v, random);
    }
  }
  void Pluck(double at, double note, double level, double brightness, bool right) {
    Synth_Voice v;
    v.wave = WAVE_PULSE;
    v.duty = 0.3;
    v.start = at;
    v.length = 0.22;
    v.f0 = Synth_Note(note);
    v.amp = 0.2 * level;
    v.attack = 0.002;
    v.decay = 0.07;
    v.filter = FILTER_LOW;
    v.cutoff0 = 3200 * brightness;
    v.cutoff1 = 900 * brightness;
    Synth_Add(right ? arp_right : arp_left, v, random);
  }
  void Lead(double at, double length, double note, double level, double brightness) {
    Synth_Voice v;
    v.wave = WAVE_SAW;
    v.start = at;
    v.length = length;
    v.f0 = Synth_Note(note);
    v.amp = 0.2 * level;
    v.attack = 0.015;
    v.decay = 0;
    v.release = std::min(0.08, length * 0.3);
    v.vibrato_rate = 5.5;
    v.vibrato_depth = 0.006;
    v.detune = 0.004;
    v.filter = FILTER_LOW;
    v.cutoff0 = 2600 * brightness;
    v.resonance = 1.1;
    Synth_Add(lead, v, random);
  }
};

// Chord tones as MIDI notes in the octave of base.
std::vector<int> Chord_Tones(int base, const Music_Chord &chord) {
  // The chord root is an offset in semitones from base. With base 60, a minor chord on root 2
  // gives 62, 65 and 69. Callers index exactly three tones.
  const int root = base + chord.root;
  return {root, root + (chord.minor ? 3 : 4), root + 7};
}

// A one-bar rhythm of scale steps from the seed: the lead repeats it over the chords, varying
// every fourth bar, which makes a melody the ear can follow.
struct Motif {
  int steps[8];   // positions in sixteenths
  int lengths[8]; // in sixteenths
  int degrees[8]; // chord-tone index 0..5 (two octaves)
  int count;
};

// The same seed gives the same motif. Every choice comes from one random sequence, so adding,
// removing or reordering a draw changes all existing melodies.
Motif Make_Motif(std::uint64_t seed) {
  Synth_Random random(seed * 2654435761ull + 17);
  Motif m{};
  int at = 0;
  while (at < 16 && m.count < 8) {
    // The second draw happens only when the first does not choose a length of 4. As no length is
    // under 2, a bar holds at most eight notes, which is what the arrays have room for.
    const int length = (random.Next() % 3 == 0) ? 4 : (random.Next() % 2 ? 2 : 3);
    m.steps[m.count] = at;
    // The last note is cut at the bar line: a length of 4 starting at step 14 becomes 2.
    m.lengths[m.count] = std::min(length, 16 - at);
    m.degrees[m.count] = static_cast<int>(random.Next() % 6);
    ++m.count;
    at += length + (random.Next() % 5 == 0 ? 2 : 0);
  }
  return m;
}

// Adds one bar of every instrument whose level is above zero; a pattern number without a case
// stays silent. bar_index counts from the start of the section, so the alternating and
// every-fourth-bar variations restart with each section.
void Play_Bar(Band &band, const Music_Part &p, const Music_Chord &chord, int key, double bar_start, double bar,
              int bar_index, const Motif &motif) {
  const double s = bar / 16.0; // one sixteenth
  const int b = bar_index;
  // Drums.
  if (p.drums > 0.0) {
    for (int i = 0; i < 16; ++i) {
      const double at = bar_start + i * s;
      const double d = p.drums;
      switch (p.drum_pattern) {
      case 1:
        if (i % 4 == 0) band.Kick(at, d);
        if (i == 4 || i == 12) band.Snare(at, d);
        // Hats fall on the eighths, louder between the beats, and the last one is open in every
        // second bar.
        if (i % 2 == 0) band.Hat(at, d * (i % 4 == 2 ? 0.9 : 0.5), i == 14 && b % 2);
        break;
      case 2:
        if (i == 0 || i == 6 || i == 10) band.Kick(at, d);
        // Every second bar gets an extra snare at half level on the last sixteenth, leading into
        // the next bar.
        if (i == 4 || i == 12 || (i == 15 && b % 2)) band.Snare(at, d * (i == 15 ? 0.5 : 1.0));
        band.Hat(at, d * (i % 2 ? 0.35 : 0.6), false);
        break;
      case 3:
        if (i == 0 || i == 10) band.Kick(at, d);
        if (i == 8) band.Snare(at, d);
        if (i % 2 == 0) band.Hat(at, d * 0.5, i == 6);
        break;
      case 4:
        if (i == 0 || i == 3 || i == 8 || i == 11) band.Kick(at, d);
        if (i == 6 || i == 14) band.Tom(at, d, 110);
        if (i == 7 || i == 15) band.Tom(at, d * 0.7, 80);
        if (i % 4 == 2) band.Hat(at, d * 0.4, false);
        break;
      case 5:
        if (i == 0) band.Kick(at, d * 0.8);
        if (i % 4 == 2) band.Hat(at, d * 0.45, false);
        break;
      default:
        break;
      }
    }
  }
  const int bass_root = key + chord.root;
  // Bass.
  if (p.bass > 0.0) {
    switch (p.bass_pattern) {
    case 1:
      for (int i = 0; i < 8; ++i)
        band.Bass(bar_start + i * 2 * s, 1.8 * s, bass_root + (i % 4 == 3 ? 12 : 0), p.bass, p.brightness);
      break;
    case 2: {
      // The last note is a fifth up, not an octave. Notes last 2.5 sixteenths, so the one at step
      // 10 overlaps the one at step 12 by half a sixteenth.
      const int steps[5] = {0, 3, 6, 10, 12};
      const int octave[5] = {0, 0, 12, 0, 7};
      for (int i = 0; i < 5; ++i)
        band.Bass(bar_start + steps[i] * s, 2.5 * s, bass_root + octave[i], p.bass, p.brightness);
      break;
    }
    case 3:
      band.Bass(bar_start, bar * 0.95, bass_root, p.bass, p.brightness * 0.8);
      break;
    case 4: {
      const int walk[8] = {0, 7, 12, 7, 0, 7, 10, 12};
      for (int i = 0; i < 8; ++i) band.Bass(bar_start + i * 2 * s, 1.7 * s, bass_root + walk[i], p.bass, p.brightness);
      break;
    }
    default:
      break;
    }
  }
  // The chord sits two octaves above the bass root, and the arpeggio and lead one or two octaves
  // above that. For key 36 and a major chord on root 0: bass 36, pad 60, 64, 67, arpeggio from 72
  // to 91.
  const std::vector<int> tones = Chord_Tones(key + 24, chord);
  // Pad.
  if (p.pad > 0.0)
    for (int n : tones) band.Pad(bar_start, bar, n, p.pad, p.brightness);
  // Arpeggio.
  if (p.arp > 0.0) {
    const int all[6] = {tones[0] + 12, tones[1] + 12, tones[2] + 12, tones[0] + 24, tones[1] + 24, tones[2] + 24};
    for (int i = 0; i < 16; ++i) {
      int note = -1;
      switch (p.arp_pattern) {
      case 1:
        note = all[i % 6];
        break;
      case 2:
        if (i % 2 == 0) {
          // Runs up and back down over the eighths: indices 0 1 2 3 4 3 2 1, so k = 6 plays 8 - 6
          // = 2.
          const int k = (i / 2) % 8;
          note = all[k < 5 ? k : 8 - k];
        }
        break;
      case 3:
        // The first test leaves rests and the second steps downwards, as adding 5 modulo 6 is
        // going back by one. In bar 0 steps 3, 8 and 13 rest; in bar 1 it is 4, 9 and 14.
        if ((i * 7 + b * 3) % 5 != 1) note = all[(i * 5 + b) % 6];
        break;
      default:
        break;
      }
      // A note of -1 marks a rest. Odd sixteenths go to the right buffer and even ones to the
      // left.
      if (note >= 0) band.Pluck(bar_start + i * s, note, p.arp, p.brightness, i % 2 == 1);
    }
  }
  // Lead.
  if (p.lead > 0.0) {
    const int lead_tones[6] = {tones[0] + 12, tones[1] + 12, tones[2] + 12,
                               tones[0] + 24, tones[1] + 24, tones[2] + 24};
    for (int i = 0; i < motif.count; ++i) {
      int degree = motif.degrees[i];
      // Shifting by two moves to another chord tone and wraps within the six: 0 becomes 2, 5
      // becomes 1.
      if (b % 4 == 3) degree = (degree + 2) % 6; // the answering phrase
      band.Lead(bar_start + motif.steps[i] * s, motif.lengths[i] * s * 0.95, lead_tones[degree], p.lead, p.brightness);
    }
  }
}

} // namespace

std::vector<float> Music_Render(const Music_Song &song, int rate, bool wrap) {
  const double bar = Music_Bar_Seconds(song.bpm);
  int bars = 0;
  for (const Music_Section &s : song.sections) bars += s.bars;
  const double seconds = bars * bar;
  const double tail = 2.0; // room for echoes and releases after the last bar
  Band band(rate, seconds + tail);
  // This count runs on across sections and sets the time; the loop's own i restarts and picks the
  // chord and the variations.
  int bar_index = 0;
  for (const Music_Section &section : song.sections) {
    const Motif motif = Make_Motif(section.part.melody_seed);
    for (int i = 0; i < section.bars; ++i, ++bar_index) {
      // Chords repeat when the section has more bars than chords. A section with bars needs at
      // least one chord, as the list's size is the divisor.
      const Music_Chord &chord = section.part.chords[static_cast<std::size_t>(i) % section.part.chords.size()];
      Play_Bar(band, section.part, chord, song.key, bar_index * bar, bar, i, motif);
    }
  }
  // Echoes tied to the tempo: dotted eighths on the arpeggio, a quarter on the lead.
  Synth_Echo(band.arp_left, bar * 3.0 / 16.0, 0.35, 0.4);
  Synth_Echo(band.arp_right, bar * 3.0 / 16.0, 0.35, 0.4);
  Synth_Echo(band.lead, bar / 4.0, 0.3, 0.3);
  // The pad echoes use fixed, unequal times instead of the tempo, which keeps the two sides from
  // lining up.
  Synth_Echo(band.pad_left, 0.113, 0.4, 0.3);
  Synth_Echo(band.pad_right, 0.127, 0.4, 0.3);
  // A shared room for the pads, the plucks, the lead and a little of the drums.
  Synth_Buffer send(rate, seconds + tail);
  for (std::size_t i = 0; i < send.samples.size(); ++i)
    send.samples[i] = 0.3f * (band.pad_left.samples[i] + band.pad_right.samples[i]) +
                      0.25f * (band.arp_left.samples[i] + band.arp_right.samples[i]) + 0.5f * band.lead.samples[i] +
                      0.12f * band.drums.samples[i];
  // Both sides reverberate the same mono send and differ only in the last argument, which gives
  // the room its width. The bass is not in the send.
  const Synth_Buffer room_left = Synth_Reverb(send, 0.82, 0.3, 0), room_right = Synth_Reverb(send, 0.82, 0.3, 23);
  Synth_Buffer left(rate, seconds + tail), right(rate, seconds + tail);
  for (std::size_t i = 0; i < left.samples.size(); ++i) {
    // Drums and bass go equally to both sides; each arpeggio side also leaks into the other at
    // 0.35.
    const float centre = band.drums.samples[i] + band.bass.samples[i];
    left.samples[i] = centre + band.pad_left.samples[i] + band.arp_left.samples[i] * 1.0f +
                      band.arp_right.samples[i] * 0.35f + band.lead.samples[i] * 0.85f;
    right.samples[i] = centre + band.pad_right.samples[i] + band.arp_right.samples[i] * 1.0f +
                       band.arp_left.samples[i] * 0.35f + band.lead.samples[i] * 0.75f;
    left.samples[i] += room_left.samples[i] * 0.45f;
    right.samples[i] += room_right.samples[i] * 0.45f;
  }
  if (wrap) {
    Synth_Wrap_Tail(left, seconds);
    Synth_Wrap_Tail(right, seconds);
  } else {
    // A track ends with its last bar's ring, then stops.
    const std::size_t n = left.Index(seconds + 1.0);
    left.samples.resize(std::min(n, left.samples.size()));
    // Both sides must stay equally long, because the interleaving below reads them with one index.
    right.samples.resize(left.samples.size());
  }
  // A soft limit, then every piece is brought to the same peak.
  for (Synth_Buffer *side : {&left, &right})
    for (float &s : side->samples) s = static_cast<float>(std::tanh(s * 0.55));
  // One peak for both sides means one gain, which keeps the stereo balance: a peak of 0.4 doubles
  // everything to reach 0.8. A silent piece is left alone rather than divided by almost zero.
  const double peak = std::max(Synth_Peak(left), Synth_Peak(right));
  if (peak > 1e-6)
    for (Synth_Buffer *side : {&left, &right})
      for (float &s : side->samples) s = static_cast<float>(s * 0.8 / peak);
  // The long fade of an unwrapped track fits inside the one second kept after the last bar, so it
  // does not touch the bars themselves.
  Synth_Fade_Edges(left, 0.004, wrap ? 0.004 : 0.6);
  Synth_Fade_Edges(right, 0.004, wrap ? 0.004 : 0.6);
  std::vector<float> stereo(left.samples.size() * 2);
  for (std::size_t i = 0; i < left.samples.size(); ++i) {
    stereo[2 * i] = left.samples[i];
    stereo[2 * i + 1] = right.samples[i];
  }
  return stereo;
}

// Builds a part in one call. The five levels come first, then the three pattern numbers;
// neighbours share a type, so swapped arguments still compile. A level of zero switches its
// instrument off in Play_Bar.
Music_Part Music_Part_Of(std::vector<Music_Chord> chords, double pad, double bass, double drums, double arp,
                         double lead, int bass_pattern, int drum_pattern, int arp_pattern, double brightness,
                         std::uint64_t melody) {
  Music_Part p;
  p.chords = std::move(chords);
  p.pad = pad;
  p.bass = bass;
  p.drums = drums;
  p.arp = arp;
  p.lead = lead;
  p.bass_pattern = bass_pattern;
  p.drum_pattern = drum_pattern;
  p.arp_pattern = arp_pattern;
  p.brightness = brightness;
  p.melody_seed = melody;
  return p;
}

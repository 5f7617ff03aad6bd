#include "tools/sound_effects.h"

#include "sound/sound_ids.h"
#include "tools/sound_voice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The sound module's name table, in id order.
// ---- building blocks -------------------------------------------------------------------------

struct Kit {
  Synth_Buffer &b;
  Synth_Random &r;
  double offset = 0.0; // where this playing of the recipe starts in the buffer
  double span = 0.0;   // seconds a continuous sound must last

  void Add(Synth_Voice v) {
    v.start += offset;
    Synth_Add(b, v, r);
  }

  Synth_Voice Tone(Synth_Wave wave, double start, double length, double f0, double f1, double amp, double decay) {
    Synth_Voice v;
    v.wave = wave;
    v.start = start;
    v.length = length;
    v.f0 = f0;
    v.f1 = f1;
    v.amp = amp;
    v.decay = decay;
    return v;
  }

  // A laser zap: a bright tone diving in pitch, with a thin noise edge.
  void Laser(double start, double length, double f0, double f1, double amp, Synth_Wave wave = WAVE_SQUARE) {
    Synth_Voice v = Tone(wave, start, length, f0, f1, amp, length * 0.45);
    v.filter = FILTER_LOW;
    v.cutoff0 = 7000;
    v.cutoff1 = 1500;
    v.detune = 0.012;
    Add(v);
    Noise(start, length * 0.4, amp * 0.15, length * 0.1, FILTER_HIGH, 3000);
  }

  // An explosion: a filtered noise roar whose cutoff falls, a low boom and a crackle of debris.
  void Explosion(double start, double length, double size, double brightness = 1.0) {
    Synth_Voice roar = Tone(WAVE_NOISE, start, length, 1, 1, 0.9, length * 0.3);
    roar.attack = 0.003;
    roar.filter = FILTER_LOW;
    roar.cutoff0 = 2600 * brightness;
    roar.cutoff1 = 180;
    roar.resonance = 0.9;
    Add(roar);
    Synth_Voice boom = Tone(WAVE_SINE, start, length * 0.8, 90 / size, 32 / size, 0.9 * size, length * 0.25);
    boom.attack = 0.002;
    Add(boom);
    const int pops = static_cast<int>(8 * length * brightness);
    for (int i = 0; i < pops; ++i) {
      const double at = start + 0.02 + r.Uniform() * length * 0.6;
      Synth_Voice pop = Tone(WAVE_NOISE, at, 0.03, 1, 1, 0.25 * (1.0 - (at - start) / length), 0.008);
      pop.filter = FILTER_BAND;
      pop.cutoff0 = 800 + r.Uniform() * 2500;
      pop.resonance = 2;
      Add(pop);
    }
  }

  // A metallic strike: inharmonic partials ringing down.
  void Clang(double start, double length, double base, double amp) {
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    for (int i = 0; i < 4; ++i)
      Add(Tone(WAVE_SINE, start, length, base * ratios[i], base * ratios[i] * 0.995, amp / (1 + i),
               length * 0.3 / (1 + i * 0.5)));
    Noise(start, 0.04, amp * 0.6, 0.01, FILTER_BAND, base * 3);
  }

  // A short bright blip.
  void Blip(double start, double length, double frequency, double amp, Synth_Wave wave = WAVE_SQUARE,
            double glide = 1.0) {
    Synth_Voice v = Tone(wave, start, length, frequency, frequency * glide, amp, length * 0.6);
    v.filter = FILTER_LOW;
    v.cutoff0 = 6000;
    Add(v);
  }

  // Notes (MIDI numbers) one after another.
  void Arpeggio(double start, double step, std::initializer_list<double> notes, double amp, Synth_Wave wave,
                double note_length = 0.0) {
    double at = start;
    for (double n : notes) {
      Blip(at, note_length > 0 ? note_length : step * 1.6, Synth_Note(n), amp, wave);
      at += step;
    }
  }

  // A filtered noise rush, for whooshes and thrusters.
  void Whoosh(double start, double length, double c0, double c1, double amp, double resonance = 1.5) {
    Synth_Voice v = Tone(WAVE_NOISE, start, length, 1, 1, amp, 0);
    v.attack = length * 0.3;
    v.release = length * 0.5;
    v.filter = FILTER_BAND;
    v.cutoff0 = c0;
    v.cutoff1 = c1;
    v.resonance = resonance;
    Add(v);
  }

  // A burst of noise through a filter: hits, skins, crackle and hiss.
  void Noise(double start, double length, double amp, double decay, Synth_Filter filter, double cutoff0,
             double cutoff1 = 0.0) {
    Synth_Voice v = Tone(WAVE_NOISE, start, length, 1, 1, amp, decay);
    v.filter = filter;
    v.cutoff0 = cutoff0;
    v.cutoff1 = cutoff1;
    Add(v);
  }

  // A two-tone claxon: the high note for half a second, then the low one.
  void Claxon(double high, double low, double cutoff) {
    for (int half = 0; half < 2; ++half) {
      Synth_Voice v = Tone(WAVE_SQUARE, half * 0.5, 0.45, half ? low : high, 0, 0.35, 0);
      v.release = 0.03;
      v.filter = FILTER_LOW;
      v.cutoff0 = cutoff;
      v.detune = 0.008;
      Add(v);
    }
  }

  void Thud(double start, double length, double frequency, double amp) {
    Synth_Voice v = Tone(WAVE_SINE, start, length, frequency * 2.2, frequency, amp, length * 0.3);
    v.attack = 0.001;
    Add(v);
  }
};

bool Voice_Effect(const char *phonemes, double pitch, Synth_Buffer &out, std::string &error) {
  Synth_Buffer voice(SOUND_EFFECT_RATE, 0.1);
  if (!Voice_Speak(phonemes, pitch, voice, error)) return false;
  // A short rising chime first, then the announcer over a radio band.
  out = Synth_Buffer(SOUND_EFFECT_RATE, voice.Seconds() + 0.25);
  Synth_Random random(99);
  Kit k{out, random};
  k.Arpeggio(0.0, 0.05, {84, 88, 91}, 0.25, WAVE_TRIANGLE, 0.25);
  Synth_Filter_Buffer(voice, FILTER_LOW, 4200, 4200, 0.7);
  Synth_Drive(voice, 1.6);
  Synth_Mix(out, voice, 0.16, 0.95);
  return true;
}

// ---- the recipes, one per effect; each fits what the game plays the sound for ------------------

// A sparkling rising arpeggio.
void Alien_Bonus(Kit &k) { k.Arpeggio(0, 0.05, {76, 79, 83, 88, 91, 95}, 0.35, WAVE_SQUARE); }

void Alien_Collision(Kit &k) {
  k.Clang(0, 0.35, 310, 0.5);
  k.Thud(0, 0.25, 70, 0.7);
}

void Alien_Drone_Shot(Kit &k) { k.Laser(0, 0.16, 1400, 380, 0.6, WAVE_PULSE); }

void Alien_Explosion_1(Kit &k) { k.Explosion(0, 0.7, 1.0, 1.1); }

void Alien_Explosion_2(Kit &k) {
  k.Explosion(0, 0.75, 1.2, 0.9);
  k.Laser(0, 0.2, 900, 200, 0.25);
}

void Alien_Explosion_3(Kit &k) {
  k.Explosion(0, 0.5, 0.9, 1.2);
  k.Explosion(0.12, 0.7, 1.3, 0.8);
}

// The biggest of the alien blasts.
void Alien_Explosion(Kit &k) { k.Explosion(0, 1.15, 1.5, 1.0); }

void Alien_Missile(Kit &k) {
  k.Whoosh(0, 0.65, 500, 2500, 0.7);
  k.Add(k.Tone(WAVE_SAW, 0, 0.6, 180, 320, 0.15, 0.4));
}

// A wobbling rise.
void Antigrav(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SINE, 0, 0.85, 200, 900, 0.6, 0);
  v.vibrato_rate = 9;
  v.vibrato_depth = 0.08;
  v.attack = 0.05;
  v.release = 0.2;
  k.Add(v);
  v.wave = WAVE_TRIANGLE;
  v.f0 = 301;
  v.f1 = 1352;
  v.amp = 0.25;
  k.Add(v);
}

// A rocky thunk.
void Asteroid_Hit(Kit &k) {
  k.Thud(0, 0.2, 90, 0.7);
  k.Noise(0, 0.15, 0.5, 0.04, FILTER_LOW, 1800, 400);
}

// Bombs full.
void Bomb_Bonus(Kit &k) { k.Arpeggio(0, 0.09, {72, 79, 84}, 0.35, WAVE_TRIANGLE, 0.35); }

// Two bars of heavy drums, looped while a boss lives.
void Boss_Drum(Kit &k) {
  const double beat = 0.25;
  const int pattern[8] = {2, 0, 1, 0, 2, 1, 0, 1};
  for (int i = 0; i < 8; ++i) {
    const double at = i * beat;
    if (pattern[i] == 2) k.Thud(at, 0.45, 48, 0.9);
    if (pattern[i] >= 1) k.Thud(at + (pattern[i] == 1 ? 0.0 : 0.125), 0.3, 95, 0.5);
    k.Noise(at, 0.06, 0.2, 0.02, FILTER_BAND, 400);
  }
}

void Crate_Explosion(Kit &k) {
  k.Explosion(0, 0.6, 0.8, 1.3);
  k.Clang(0, 0.3, 520, 0.25);
}

// A light tick.
void Crate_Hit(Kit &k) { k.Clang(0, 0.09, 900, 0.5); }

// The last power cube.
void Crates_Done(Kit &k) {
  k.Arpeggio(0, 0.07, {72, 76, 79, 84}, 0.3, WAVE_SQUARE);
  k.Blip(0.3, 0.55, Synth_Note(88), 0.3, WAVE_TRIANGLE);
}

// A ricochet.
void Deflector_Sound(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SINE, 0, 0.42, 2600, 900, 0.6, 0.15);
  v.vibrato_rate = 30;
  v.vibrato_depth = 0.02;
  k.Add(v);
  k.Clang(0, 0.1, 1200, 0.2);
}

void Direct_Crate_Hit(Kit &k) {
  k.Clang(0, 0.2, 420, 0.6);
  k.Thud(0, 0.15, 110, 0.5);
}

void Double_Shot(Kit &k) {
  k.Laser(0, 0.12, 2200, 600, 0.5);
  k.Laser(0.07, 0.12, 2000, 550, 0.45);
}

// Two cannon thumps.
void Dual_Turret(Kit &k) {
  for (double at : {0.0, 0.12}) {
    k.Thud(at, 0.18, 80, 0.7);
    k.Noise(at, 0.12, 0.4, 0.03, FILTER_LOW, 2500);
  }
}

// A coin.
void Eject_Credit(Kit &k) {
  k.Blip(0, 0.08, Synth_Note(83), 0.35, WAVE_SQUARE);
  k.Blip(0.07, 0.35, Synth_Note(88), 0.35, WAVE_SQUARE);
}

void Explosion1(Kit &k) { k.Explosion(0, 0.9, 1.3, 1.0); }

void Explosion2(Kit &k) { k.Explosion(0, 0.95, 1.1, 1.2); }

void Explosion3(Kit &k) {
  k.Explosion(0, 0.6, 1.0, 1.0);
  k.Explosion(0.25, 0.75, 1.4, 0.7);
}

// A bubbling rise.
void Extra_Fuel(Kit &k) {
  for (int i = 0; i < 8; ++i)
    k.Blip(i * 0.055, 0.06, 300 + i * 90 + k.r.Uniform() * 40, 0.3, WAVE_SINE, 1.6);
}

// A roaring rush with crackle.
void Fire_Ball(Kit &k) {
  k.Whoosh(0, 0.7, 300, 1200, 0.8, 0.8);
  for (int i = 0; i < 12; ++i) {
    k.Noise(0.05 + k.r.Uniform() * 0.55, 0.02, 0.25, 0.006, FILTER_HIGH, 2000);
  }
}

// An electric hum, looped.
void Force_Field_Sound(Kit &k) {
  for (double f : {60.0, 120.0, 180.0, 240.0}) {
    Synth_Voice v = k.Tone(WAVE_SAW, 0, k.span, f, f, 0.18 * 60 / f, 0);
    v.attack = 0;
    v.release = 0;
    v.filter = FILTER_LOW;
    v.cutoff0 = 900;
    k.Add(v);
  }
  Synth_Voice buzz = k.Tone(WAVE_NOISE, 0, k.span, 1, 1, 0.05, 0);
  buzz.attack = 0;
  buzz.release = 0;
  buzz.filter = FILTER_BAND;
  buzz.cutoff0 = 2400;
  k.Add(buzz);
}

// A tiny tick played every frame the gauge rises.
void Fuel_Bar(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.03, 2400, 2600, 0.25, 0.01);
  v.attack = 0.001;
  v.release = 0.005;
  k.Add(v);
}

// A two-beep alarm, looped.
void Fuel_Low(Kit &k) {
  k.Blip(0.0, 0.15, 1050, 0.45, WAVE_SQUARE);
  k.Blip(0.2, 0.15, 1050, 0.45, WAVE_SQUARE);
}

// Launch and lock beep.
void Heat_Seeker(Kit &k) {
  k.Whoosh(0, 0.6, 400, 3000, 0.6);
  k.Blip(0.0, 0.06, 1800, 0.3);
  k.Blip(0.1, 0.06, 1800, 0.3);
}

void Hull_Hit(Kit &k) {
  k.Thud(0, 0.25, 70, 0.8);
  k.Clang(0, 0.25, 180, 0.35);
}

void Hull_Hit2(Kit &k) {
  k.Thud(0, 0.28, 60, 0.8);
  k.Noise(0, 0.2, 0.5, 0.05, FILTER_LOW, 1500, 300);
}

// A burst that crackles.
void Incendiary_Bomb(Kit &k) {
  k.Explosion(0, 0.35, 0.7, 1.5);
  k.Whoosh(0.05, 0.45, 2000, 600, 0.4);
}

// A shimmering rising chord.
void Invulnerability(Kit &k) {
  for (double n : {60.0, 64.0, 67.0, 72.0}) {
    Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0, 1.05, Synth_Note(n), Synth_Note(n + 12), 0.18, 0);
    v.attack = 0.2;
    v.release = 0.4;
    v.vibrato_rate = 7;
    v.vibrato_depth = 0.01;
    k.Add(v);
  }
}

// A falling two-tone alert.
void Last_Alien(Kit &k) {
  k.Blip(0, 0.2, Synth_Note(79), 0.4, WAVE_SQUARE);
  k.Blip(0.22, 0.35, Synth_Note(74), 0.4, WAVE_SQUARE);
}

// A thump and a hiss.
void Launcher(Kit &k) {
  k.Thud(0, 0.2, 65, 0.8);
  k.Whoosh(0.02, 0.4, 3000, 800, 0.5);
}

// A spawned child alien.
void Linear_Child(Kit &k) { k.Arpeggio(0, 0.04, {84, 79, 86}, 0.3, WAVE_PULSE, 0.08); }

// A heavy gun.
void Long_Range_Turret(Kit &k) {
  k.Thud(0, 0.45, 45, 0.9);
  k.Explosion(0, 0.4, 0.8, 0.6);
}

// The announcer's double warning over a low horn, then a warbling siren.
void Mamba_Alert(Kit &k) {
  Synth_Voice horn = k.Tone(WAVE_SQUARE, 0, 2.45, 110, 104, 0.1, 0);
  horn.release = 0.4;
  horn.filter = FILTER_LOW;
  horn.cutoff0 = 500;
  horn.detune = 0.01;
  k.Add(horn);
  Synth_Voice siren = k.Tone(WAVE_SAW, 1.3, 1.15, 600, 600, 0.35, 0);
  siren.vibrato_rate = 4;
  siren.vibrato_depth = 0.25;
  siren.attack = 0.15;
  siren.release = 0.35;
  siren.filter = FILTER_LOW;
  siren.cutoff0 = 3000;
  k.Add(siren);
  Synth_Buffer voice(k.b.rate, 0.1);
  std::string error;
  if (Voice_Speak("W AO:1.3 R N IH NG:1.5 | W AO:1.3 R N IH NG:1.5", 92, voice, error)) {
    Synth_Filter_Buffer(voice, FILTER_LOW, 4200, 4200, 0.7);
    Synth_Mix(k.b, voice, k.offset + 0.05, 1.0);
  }
}

// A short menu click.
void Message_Char(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.025, 1800, 1500, 0.35, 0.008);
  v.attack = 0.0005;
  v.release = 0.004;
  k.Add(v);
}

// A long buzzing beam.
void Meteor_Laser(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SAW, 0, 0.5, 700, 500, 0.5, 0);
  v.release = 0.15;
  v.vibrato_rate = 40;
  v.vibrato_depth = 0.05;
  v.detune = 0.02;
  v.filter = FILTER_LOW;
  v.cutoff0 = 4000;
  k.Add(v);
}

// A sharp blast.
void Mine_Explosion(Kit &k) {
  k.Explosion(0, 0.7, 0.8, 1.4);
  k.Clang(0, 0.2, 700, 0.2);
}

// A mine laid.
void Mine_Sound(Kit &k) {
  k.Thud(0, 0.15, 120, 0.5);
  k.Blip(0.08, 0.15, 440, 0.3, WAVE_TRIANGLE);
}

void Mine_Tick(Kit &k) { k.Blip(0, 0.04, 3000, 0.35, WAVE_SQUARE); }

void Mini_Beam_Laser(Kit &k) { k.Laser(0, 0.24, 3000, 1200, 0.5, WAVE_SAW); }

// A missile in flight.
void Missile_Sound(Kit &k) {
  k.Whoosh(0, 0.8, 800, 1600, 0.7, 1.0);
  k.Add(k.Tone(WAVE_SAW, 0, 0.8, 140, 180, 0.12, 0.5));
}

// An error buzz.
void No_Sale(Kit &k) {
  k.Blip(0, 0.12, 180, 0.5, WAVE_SQUARE);
  k.Blip(0.15, 0.18, 140, 0.5, WAVE_SQUARE);
}

// A quick confirming blip.
void Option_Select(Kit &k) {
  k.Blip(0, 0.045, Synth_Note(84), 0.35, WAVE_SQUARE);
  k.Blip(0.045, 0.05, Synth_Note(91), 0.35, WAVE_SQUARE);
}

// The biggest blast of all.
void Player_Explosion(Kit &k) {
  k.Explosion(0, 1.65, 1.8, 1.0);
  k.Explosion(0.2, 1.2, 1.2, 1.2);
  k.Laser(0, 0.6, 1200, 60, 0.3, WAVE_SAW);
}

void Player_Heal(Kit &k) { k.Arpeggio(0, 0.08, {67, 71, 74, 79}, 0.3, WAVE_TRIANGLE, 0.3); }

// A zap and crunch.
void Player_Hit(Kit &k) {
  k.Laser(0, 0.18, 900, 120, 0.5, WAVE_SAW);
  k.Thud(0, 0.2, 80, 0.5);
}

// A fanfare.
void Player_One_Hiscore(Kit &k) {
  k.Arpeggio(0, 0.12, {67, 72, 76}, 0.35, WAVE_SQUARE, 0.12);
  Synth_Voice v = k.Tone(WAVE_SQUARE, 0.36, 0.9, Synth_Note(79), Synth_Note(79), 0.35, 0);
  v.release = 0.3;
  v.vibrato_rate = 6;
  v.vibrato_depth = 0.01;
  v.filter = FILTER_LOW;
  v.cutoff0 = 4000;
  k.Add(v);
  k.Add(k.Tone(WAVE_TRIANGLE, 0.36, 0.9, Synth_Note(55), Synth_Note(55), 0.3, 0.5));
}

void Power_Laser(Kit &k) {
  k.Laser(0, 0.35, 1800, 250, 0.6, WAVE_SAW);
  k.Thud(0, 0.15, 90, 0.4);
}

void Powerup_Collection(Kit &k) { k.Arpeggio(0, 0.045, {72, 76, 79, 84, 88}, 0.32, WAVE_SQUARE, 0.1); }

// A falling blip.
void Quickshot_Drop(Kit &k) { k.Blip(0, 0.28, 1400, 0.4, WAVE_TRIANGLE, 0.35); }

// A quick rising blip.
void Quickshot(Kit &k) { k.Blip(0, 0.18, 600, 0.4, WAVE_SQUARE, 2.5); }

// Rising and falling, looped during the meltdown.
void Reactor_Siren(Kit &k) {
  for (int half = 0; half < 2; ++half) {
    Synth_Voice v = k.Tone(WAVE_SAW, half, 1.0, half ? 1100 : 500, half ? 500 : 1100, 0.4, 0);
    v.attack = 0.02;
    v.release = 0.02;
    v.filter = FILTER_LOW;
    v.cutoff0 = 3500;
    v.detune = 0.006;
    k.Add(v);
  }
}

// The game-secret jingle.
void Replay(Kit &k) {
  k.Arpeggio(0, 0.1, {72, 74, 76, 79, 76, 79}, 0.3, WAVE_SQUARE, 0.12);
  k.Blip(0.6, 0.4, Synth_Note(84), 0.35, WAVE_TRIANGLE);
}

// An alien sucks up a crate.
void Scoop_Crate(Kit &k) {
  k.Whoosh(0, 0.4, 3000, 400, 0.6, 3);
  k.Blip(0.25, 0.15, 300, 0.3, WAVE_SINE, 0.5);
}

// A mysterious chime.
void Secret(Kit &k) {
  for (double n : {81.0, 76.0, 72.0, 88.0}) {
    Synth_Voice v = k.Tone(WAVE_SINE, (n == 88.0 ? 0.45 : 0.0) + (n == 76.0 ? 0.15 : 0.0) + (n == 72.0 ? 0.3 : 0.0),
                           0.8, Synth_Note(n), Synth_Note(n), 0.25, 0.35);
    k.Add(v);
    v.f0 = v.f1 = Synth_Note(n) * 2.76;
    v.amp = 0.08;
    k.Add(v);
  }
}

// An electric fizz.
void Shield_Hit(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_NOISE, 0, 0.28, 1, 1, 0.5, 0.1);
  v.filter = FILTER_BAND;
  v.cutoff0 = 4000;
  v.cutoff1 = 1500;
  v.resonance = 3;
  k.Add(v);
  k.Add(k.Tone(WAVE_SQUARE, 0, 0.2, 300, 280, 0.2, 0.08));
}

// A two-tone claxon, looped.
void Shields_Low(Kit &k) { k.Claxon(523, 392, 2200); }

// The second player's claxon, lower.
void Shields_Low2(Kit &k) { k.Claxon(440, 330, 1800); }

// A rising sweep into a chord.
void Shields_Up(Kit &k) {
  k.Whoosh(0, 0.5, 300, 4000, 0.4);
  for (double n : {64.0, 71.0, 76.0}) {
    Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0.3, 0.5, Synth_Note(n), Synth_Note(n), 0.2, 0.2);
    v.attack = 0.02;
    k.Add(v);
  }
}

void Shrink_Brick(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0, 0.58, 900, 150, 0.5, 0);
  v.vibrato_rate = 12;
  v.vibrato_depth = 0.04;
  v.release = 0.1;
  k.Add(v);
}

void Shrink_Me(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.68, 1200, 200, 0.35, 0);
  v.vibrato_rate = 18;
  v.vibrato_depth = 0.06;
  v.release = 0.1;
  v.filter = FILTER_LOW;
  v.cutoff0 = 3000;
  k.Add(v);
}

// The player's laser.
void Single_Shot(Kit &k) { k.Laser(0, 0.15, 2400, 700, 0.55); }

void Small_Explosion1(Kit &k) { k.Explosion(0, 0.38, 0.6, 1.2); }

void Small_Explosion2(Kit &k) { k.Explosion(0, 0.4, 0.7, 1.0); }

void Small_Explosion3(Kit &k) {
  k.Explosion(0, 0.42, 0.65, 1.3);
  k.Clang(0, 0.15, 800, 0.15);
}

// A huge blast with a falling sweep.
void Smart_Bomb(Kit &k) {
  k.Explosion(0, 1.85, 2.0, 1.2);
  k.Laser(0, 1.0, 3000, 40, 0.35, WAVE_SAW);
  k.Whoosh(0, 1.2, 4000, 200, 0.4);
}

// A mechanical click-clunk.
void Switch_Sound(Kit &k) {
  k.Clang(0, 0.05, 2000, 0.4);
  k.Thud(0.06, 0.12, 140, 0.5);
  k.Clang(0.06, 0.1, 600, 0.25);
}

// A shimmering warp.
void Teleport(Kit &k) {
  for (int i = 0; i < 3; ++i) {
    Synth_Voice v = k.Tone(WAVE_SINE, i * 0.05, 0.95, 200 * (i + 1), 2400 * (i + 1), 0.25, 0);
    v.vibrato_rate = 15 + i * 4;
    v.vibrato_depth = 0.05;
    v.attack = 0.05;
    v.release = 0.4;
    k.Add(v);
  }
  k.Whoosh(0, 1.0, 500, 6000, 0.25);
}

// A soft rumble burst that overlaps itself smoothly.
void Thrusters(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_NOISE, 0, 0.3, 1, 1, 0.7, 0);
  v.attack = 0.08;
  v.release = 0.15;
  v.filter = FILTER_LOW;
  v.cutoff0 = 700;
  v.cutoff1 = 500;
  k.Add(v);
}

// Shorter than the finale's tick interval.
void Time_Tick(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SINE, 0, 0.035, 2200, 2200, 0.45, 0.012);
  v.attack = 0.0005;
  v.release = 0.005;
  k.Add(v);
}

void Timer_Countdown(Kit &k) { k.Blip(0, 0.14, 880, 0.4, WAVE_SQUARE); }

void Triple_Shot(Kit &k) {
  for (int i = 0; i < 3; ++i)
    k.Laser(i * 0.055, 0.1, 2300 - i * 150, 650, 0.45);
}

// A metal ping.
void Turret_Hit(Kit &k) { k.Clang(0, 0.2, 650, 0.55); }

// A power-up rise.
void Upgrade(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.5, 200, 1600, 0.3, 0);
  v.filter = FILTER_LOW;
  v.cutoff0 = 800;
  v.cutoff1 = 6000;
  v.release = 0.05;
  k.Add(v);
  k.Arpeggio(0.45, 0.06, {84, 88, 91}, 0.3, WAVE_SQUARE, 0.15);
}

// A steady rushing roar (the game may loop it through a boost).
void Warp(Kit &k) {
  Synth_Voice v = k.Tone(WAVE_NOISE, 0, k.span, 1, 1, 0.7, 0);
  v.attack = 0;
  v.release = 0;
  v.filter = FILTER_BAND;
  v.cutoff0 = 900;
  v.resonance = 1.2;
  k.Add(v);
  for (double f : {110.0, 165.0}) {
    Synth_Voice hum = k.Tone(WAVE_SAW, 0, k.span, f, f, 0.12, 0);
    hum.attack = 0;
    hum.release = 0;
    hum.filter = FILTER_LOW;
    hum.cutoff0 = 1200;
    k.Add(hum);
  }
}

// A falling two-tone.
void Pickup_Deactivate(Kit &k) {
  k.Blip(0, 0.12, Synth_Note(76), 0.35, WAVE_TRIANGLE);
  k.Blip(0.12, 0.16, Synth_Note(69), 0.35, WAVE_TRIANGLE);
}

// How the game plays an effect. A looped one is cut so that its end runs into its start; a held one
// is a steady sound whose voices last the whole span rather than events repeated each period.
enum Effect_Shape { ONCE, LOOPED, HELD };

struct Effect_Recipe {
  Sfx_Id id;
  double seconds;
  void (*make)(Kit &);
  Effect_Shape shape = ONCE;
};

constexpr Effect_Recipe kEffect_Recipes[] = {
    {SFX_ALIEN_BONUS, 0.55, Alien_Bonus},
    {SFX_ALIEN_COLLISION, 0.4, Alien_Collision},
    {SFX_ALIEN_DRONE_SHOT, 0.18, Alien_Drone_Shot},
    {SFX_ALIEN_EXPLOSION_1, 0.75, Alien_Explosion_1},
    {SFX_ALIEN_EXPLOSION_2, 0.8, Alien_Explosion_2},
    {SFX_ALIEN_EXPLOSION_3, 0.85, Alien_Explosion_3},
    {SFX_ALIEN_EXPLOSION, 1.2, Alien_Explosion},
    {SFX_ALIEN_MISSILE, 0.7, Alien_Missile},
    {SFX_ANTIGRAV, 0.9, Antigrav},
    {SFX_ASTEROID_HIT, 0.25, Asteroid_Hit},
    {SFX_BOMB_BONUS, 0.5, Bomb_Bonus},
    {SFX_BOSS_DRUM, 2.0, Boss_Drum, LOOPED},
    {SFX_CRATE_EXPLOSION, 0.65, Crate_Explosion},
    {SFX_CRATE_HIT, 0.1, Crate_Hit},
    {SFX_CRATES_DONE, 0.9, Crates_Done},
    {SFX_DEFLECTOR, 0.45, Deflector_Sound},
    {SFX_DIRECT_CRATE_HIT, 0.22, Direct_Crate_Hit},
    {SFX_DOUBLE_SHOT, 0.22, Double_Shot},
    {SFX_DUAL_TURRET, 0.35, Dual_Turret},
    {SFX_EJECT_CREDIT, 0.45, Eject_Credit},
    {SFX_EXPLOSION1, 0.95, Explosion1},
    {SFX_EXPLOSION2, 1.0, Explosion2},
    {SFX_EXPLOSION3, 1.05, Explosion3},
    {SFX_EXTRA_FUEL, 0.55, Extra_Fuel},
    {SFX_FIRE_BALL, 0.75, Fire_Ball},
    {SFX_FORCE_FIELD, 1.0, Force_Field_Sound, HELD},
    {SFX_FUEL_BAR, 0.035, Fuel_Bar},
    {SFX_FUEL_LOW, 0.8, Fuel_Low, LOOPED},
    {SFX_HEAT_SEEKER, 0.65, Heat_Seeker},
    {SFX_HULL_HIT, 0.3, Hull_Hit},
    {SFX_HULL_HIT2, 0.32, Hull_Hit2},
    {SFX_INCENDIARY_BOMB, 0.55, Incendiary_Bomb},
    {SFX_INVULNERABILITY, 1.1, Invulnerability},
    {SFX_LAST_ALIEN, 0.6, Last_Alien},
    {SFX_LAUNCHER, 0.45, Launcher},
    {SFX_LINEAR_CHILD, 0.25, Linear_Child},
    {SFX_LONG_RANGE_TURRET, 0.6, Long_Range_Turret},
    {SFX_MAMBA_ALERT, 2.5, Mamba_Alert},
    {SFX_MESSAGE_CHAR, 0.03, Message_Char},
    {SFX_METEOR_LASER, 0.55, Meteor_Laser},
    {SFX_MINE_EXPLOSION, 0.75, Mine_Explosion},
    {SFX_MINE, 0.3, Mine_Sound},
    {SFX_MINE_TICK, 0.05, Mine_Tick},
    {SFX_MINI_BEAM_LASER, 0.26, Mini_Beam_Laser},
    {SFX_MISSILE, 0.85, Missile_Sound},
    {SFX_NO_SALE, 0.35, No_Sale},
    {SFX_OPTION_SELECT, 0.1, Option_Select},
    {SFX_PLAYER_EXPLOSION, 1.7, Player_Explosion},
    {SFX_PLAYER_HEAL, 0.65, Player_Heal},
    {SFX_PLAYER_HIT, 0.26, Player_Hit},
    {SFX_PLAYER_ONE_HISCORE, 1.3, Player_One_Hiscore},
    {SFX_POWER_LASER, 0.38, Power_Laser},
    {SFX_POWERUP_COLLECTION, 0.35, Powerup_Collection},
    {SFX_QUICKSHOT_DROP, 0.3, Quickshot_Drop},
    {SFX_QUICKSHOT, 0.2, Quickshot},
    {SFX_REACTOR_SIREN, 2.0, Reactor_Siren, LOOPED},
    {SFX_REPLAY, 1.0, Replay},
    {SFX_SCOOP_CRATE, 0.42, Scoop_Crate},
    {SFX_SECRET, 1.3, Secret},
    {SFX_SHIELD_HIT, 0.3, Shield_Hit},
    {SFX_SHIELDS_LOW, 1.0, Shields_Low, LOOPED},
    {SFX_SHIELDS_LOW2, 1.0, Shields_Low2, LOOPED},
    {SFX_SHIELDS_UP, 0.85, Shields_Up},
    {SFX_SHRINK_BRICK, 0.6, Shrink_Brick},
    {SFX_SHRINK_ME, 0.7, Shrink_Me},
    {SFX_SINGLE_SHOT, 0.16, Single_Shot},
    {SFX_SMALL_EXPLOSION1, 0.4, Small_Explosion1},
    {SFX_SMALL_EXPLOSION2, 0.42, Small_Explosion2},
    {SFX_SMALL_EXPLOSION3, 0.45, Small_Explosion3},
    {SFX_SMART_BOMB, 1.9, Smart_Bomb},
    {SFX_SWITCH, 0.22, Switch_Sound},
    {SFX_TELEPORT, 1.05, Teleport},
    {SFX_THRUSTERS, 0.3, Thrusters},
    {SFX_TIME_TICK, 0.04, Time_Tick},
    {SFX_TIMER_COUNTDOWN, 0.16, Timer_Countdown},
    {SFX_TRIPLE_SHOT, 0.26, Triple_Shot},
    {SFX_TURRET_HIT, 0.22, Turret_Hit},
    {SFX_UPGRADE, 0.75, Upgrade},
    {SFX_WARP, 1.4, Warp, HELD},
    {SFX_PICKUP_DEACTIVATE, 0.3, Pickup_Deactivate},
};

// The announcer's lines, spoken by the voice synthesizer rather than built from the kit.
struct Voice_Line {
  Sfx_Id id;
  const char *phonemes;
};

constexpr Voice_Line kVoice_Lines[] = {
    {SFX_EXTRA_LIFE_VOICE, "EH K S T R AH | L AY:1.5 F"},
    {SFX_MEDIPAK_VOICE, "M EH D IH P AE:1.3 K"},
    {SFX_EXTRA_TIME, "EH K S T R AH | T AY:1.4 M:2"},
};
constexpr double kVoice_Pitch = 98;

// A missing or doubled id would leave a file unmade or made twice, so the tables are checked whole
// at compile time.
consteval bool Every_Effect_Made_Once() {
  for (int id = 0; id < SFX_FIRST_LOOP_PIECE; ++id) {
    int makers = 0;
    for (const Effect_Recipe &recipe : kEffect_Recipes)
      makers += recipe.id == id && recipe.make != nullptr;
    for (const Voice_Line &line : kVoice_Lines)
      makers += line.id == id;
    if (makers != 1) return false;
  }
  return true;
}
static_assert(Every_Effect_Made_Once());

const Effect_Recipe *Find_Recipe(int id) {
  for (const Effect_Recipe &recipe : kEffect_Recipes)
    if (recipe.id == id) return &recipe;
  return nullptr;
}

const Voice_Line *Find_Voice_Line(int id) {
  for (const Voice_Line &line : kVoice_Lines)
    if (line.id == id) return &line;
  return nullptr;
}

} // namespace

std::string Sound_File_Name(int id) {
  if (id < 0 || id >= SFX_COUNT) return {};
  return SFX_FILE_NAMES[id];
}

bool Sound_Effect_Loops(int id) {
  const Effect_Recipe *recipe = Find_Recipe(id);
  return recipe && recipe->shape != ONCE;
}

bool Sound_Make_Effect(int id, Synth_Buffer &out, std::string &error) {
  if (const Voice_Line *line = Find_Voice_Line(id)) return Voice_Effect(line->phonemes, kVoice_Pitch, out, error);
  const Effect_Recipe *found = Find_Recipe(id);
  if (!found) {
    error = "no recipe for sound " + std::to_string(id);
    return false;
  }
  const Effect_Recipe &recipe = *found;
  const bool loops = recipe.shape != ONCE;
  Synth_Random random(0xEFFEC7ull + static_cast<std::uint64_t>(id) * 7919);
  if (!loops) {
    out = Synth_Buffer(SOUND_EFFECT_RATE, recipe.seconds);
    Kit kit{out, random};
    recipe.make(kit);
    Synth_Normalise(out, 0.89);
    Synth_Fade_Edges(out, 0.0005, 0.004);
    return true;
  }
  // A looped sound is played three times over (or, when steady, held for three periods) and the
  // middle period is kept: it carries the ringing of the playing before it and its filters have
  // settled, so its end runs into its start exactly as the game's looping will join them.
  const double period = recipe.seconds;
  Synth_Buffer three(SOUND_EFFECT_RATE, 3 * period + 0.6);
  Kit kit{three, random};
  kit.span = three.Seconds();
  for (int pass = 0; pass < (recipe.shape == HELD ? 1 : 3); ++pass) {
    kit.offset = pass * period;
    recipe.make(kit);
  }
  out = Synth_Buffer(SOUND_EFFECT_RATE, period);
  const std::size_t first = three.Index(period);
  std::copy(three.samples.begin() + static_cast<std::ptrdiff_t>(first),
            three.samples.begin() + static_cast<std::ptrdiff_t>(first + out.samples.size()), out.samples.begin());
  Synth_Normalise(out, 0.89);
  return true;
}

Synth_Buffer Sound_Make_Chime() {
  Synth_Buffer out(SOUND_EFFECT_RATE, 1.2);
  Synth_Random random(70);
  Kit k{out, random};
  for (double n : {84.0, 91.0}) {
    Synth_Voice v = k.Tone(WAVE_SINE, n == 91.0 ? 0.12 : 0.0, 1.05, Synth_Note(n), Synth_Note(n), 0.35, 0.35);
    v.attack = 0.002;
    k.Add(v);
    v.f0 = v.f1 = Synth_Note(n) * 2.76;
    v.amp = 0.1;
    v.decay = 0.12;
    k.Add(v);
  }
  Synth_Normalise(out, 0.8);
  Synth_Fade_Edges(out, 0.0005, 0.01);
  return out;
}

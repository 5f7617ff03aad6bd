#include "tools/sound_effects.h"

#include "tools/sound_voice.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace {

// The sound module's name table, in id order.
constexpr const char *kEffect_Names[SOUND_FIRST_LOOP] = {"alien_bonus_sound",
                                                         "alien_collision_sound",
                                                         "alien_drone_shot_sound",
                                                         "alien_explosion_1",
                                                         "alien_explosion_2",
                                                         "alien_explosion_3",
                                                         "alien_explosion_sound",
                                                         "alien_missile_sound",
                                                         "antigrav_sound",
                                                         "asteroid_hit_sound",
                                                         "bomb_bonus_sound",
                                                         "boss_drum_sound",
                                                         "crate_explosion_sound",
                                                         "crate_hit_sound",
                                                         "crates_done_sound",
                                                         "deflector_sound",
                                                         "direct_crate_hit_sound",
                                                         "double_shot_sound",
                                                         "dual_turret_sound",
                                                         "eject_credit_sound",
                                                         "explosion1_sound",
                                                         "explosion2_sound",
                                                         "explosion3_sound",
                                                         "extra_fuel_sound",
                                                         "extra_life_voice",
                                                         "fire_ball_sound",
                                                         "force_field_sound",
                                                         "fuel_bar_sound",
                                                         "fuel_low",
                                                         "heat_seeker_sound",
                                                         "hull_hit_sound",
                                                         "hull_hit2_sound",
                                                         "incendiary_bomb_sound",
                                                         "invulnerability_sound",
                                                         "last_alien_sound",
                                                         "launcher_sound",
                                                         "linear_child_sound",
                                                         "long_range_turret_sound",
                                                         "mamba_alert_sound",
                                                         "medipak_voice",
                                                         "message_char_sound",
                                                         "meteor_laser_sound",
                                                         "mine_explosion_sound",
                                                         "mine_sound",
                                                         "mine_tick_sound",
                                                         "mini_beam_laser_sound",
                                                         "missile_sound",
                                                         "no_sale_sound",
                                                         "option_select_sound",
                                                         "player_explosion_sound",
                                                         "player_heal_sound",
                                                         "player_hit_sound",
                                                         "player_one_hiscore_sound",
                                                         "power_laser_sound",
                                                         "powerup_collection_sound",
                                                         "quickshot_drop_sound",
                                                         "quickshot_sound",
                                                         "reactor_siren_sound",
                                                         "replay_sound",
                                                         "scoop_crate_sound",
                                                         "secret_sound",
                                                         "shield_hit_sound",
                                                         "shields_low_sound",
                                                         "shields_low_sound2",
                                                         "shields_up_sound",
                                                         "shrink_brick_sound",
                                                         "shrink_me_sound",
                                                         "single_shot_sound",
                                                         "small_explosion1_sound",
                                                         "small_explosion2_sound",
                                                         "small_explosion3_sound",
                                                         "smart_bomb_sound",
                                                         "switch_sound",
                                                         "teleport_sound",
                                                         "thrusters_sound",
                                                         "time_tick_sound",
                                                         "timer_countdown_sound",
                                                         "triple_shot_sound",
                                                         "turret_hit_sound",
                                                         "upgrade_sound",
                                                         "warp_sound",
                                                         "pickup_deactivate_sound",
                                                         "extra_time"};

constexpr const char *kLoop_Names[SOUND_COUNT - SOUND_FIRST_LOOP] = {
    "Grey\\10",       "Green\\15",  "Blue\\19",  "Red\\29",   "Stats\\1",
    "Stats\\2",       "Intro\\0",   "Intro\\5",  "Intro\\10", "Intro\\15",
    "Intro\\20",      "Intro\\25",  "Intro\\30", "Death\\1",  "Challenge\\Asteroids",
    "Bomber\\Bomber", "Bomber\\25", "Bomber\\29"};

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

using Recipe = std::function<void(Kit &)>;

struct Effect_Recipe {
  double seconds;
  Recipe make;
  bool continuous = false; // a steady sound whose voices last the whole span, rather than events
};

// One recipe per effect id; each fits what the game plays the sound for.
Effect_Recipe Effect(int id) {
  switch (id) {
  case 0: // alien_bonus: a sparkling rising arpeggio
    return {0.55, [](Kit &k) { k.Arpeggio(0, 0.05, {76, 79, 83, 88, 91, 95}, 0.35, WAVE_SQUARE); }};
  case 1: // alien_collision
    return {0.4, [](Kit &k) {
              k.Clang(0, 0.35, 310, 0.5);
              k.Thud(0, 0.25, 70, 0.7);
            }};
  case 2: // alien_drone_shot
    return {0.18, [](Kit &k) { k.Laser(0, 0.16, 1400, 380, 0.6, WAVE_PULSE); }};
  case 3:
    return {0.75, [](Kit &k) { k.Explosion(0, 0.7, 1.0, 1.1); }};
  case 4:
    return {0.8, [](Kit &k) {
              k.Explosion(0, 0.75, 1.2, 0.9);
              k.Laser(0, 0.2, 900, 200, 0.25);
            }};
  case 5:
    return {0.85, [](Kit &k) {
              k.Explosion(0, 0.5, 0.9, 1.2);
              k.Explosion(0.12, 0.7, 1.3, 0.8);
            }};
  case 6: // alien_explosion: the big one
    return {1.2, [](Kit &k) { k.Explosion(0, 1.15, 1.5, 1.0); }};
  case 7: // alien_missile
    return {0.7, [](Kit &k) {
              k.Whoosh(0, 0.65, 500, 2500, 0.7);
              k.Add(k.Tone(WAVE_SAW, 0, 0.6, 180, 320, 0.15, 0.4));
            }};
  case 8: // antigrav: a wobbling rise
    return {0.9, [](Kit &k) {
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
            }};
  case 9: // asteroid_hit: a rocky thunk
    return {0.25, [](Kit &k) {
              k.Thud(0, 0.2, 90, 0.7);
              k.Noise(0, 0.15, 0.5, 0.04, FILTER_LOW, 1800, 400);
            }};
  case 10: // bomb_bonus: bombs full
    return {0.5, [](Kit &k) { k.Arpeggio(0, 0.09, {72, 79, 84}, 0.35, WAVE_TRIANGLE, 0.35); }};
  case 11: // boss_drum: two bars of heavy drums, looped while a boss lives
    return {2.0, [](Kit &k) {
              const double beat = 0.25;
              const int pattern[8] = {2, 0, 1, 0, 2, 1, 0, 1};
              for (int i = 0; i < 8; ++i) {
                const double at = i * beat;
                if (pattern[i] == 2) k.Thud(at, 0.45, 48, 0.9);
                if (pattern[i] >= 1) k.Thud(at + (pattern[i] == 1 ? 0.0 : 0.125), 0.3, 95, 0.5);
                k.Noise(at, 0.06, 0.2, 0.02, FILTER_BAND, 400);
              }
            }};
  case 12: // crate_explosion
    return {0.65, [](Kit &k) {
              k.Explosion(0, 0.6, 0.8, 1.3);
              k.Clang(0, 0.3, 520, 0.25);
            }};
  case 13: // crate_hit: a light tick
    return {0.1, [](Kit &k) { k.Clang(0, 0.09, 900, 0.5); }};
  case 14: // crates_done: the last power cube
    return {0.9, [](Kit &k) {
              k.Arpeggio(0, 0.07, {72, 76, 79, 84}, 0.3, WAVE_SQUARE);
              k.Blip(0.3, 0.55, Synth_Note(88), 0.3, WAVE_TRIANGLE);
            }};
  case 15: // deflector: a ricochet
    return {0.45, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SINE, 0, 0.42, 2600, 900, 0.6, 0.15);
              v.vibrato_rate = 30;
              v.vibrato_depth = 0.02;
              k.Add(v);
              k.Clang(0, 0.1, 1200, 0.2);
            }};
  case 16: // direct_crate_hit
    return {0.22, [](Kit &k) {
              k.Clang(0, 0.2, 420, 0.6);
              k.Thud(0, 0.15, 110, 0.5);
            }};
  case 17: // double_shot
    return {0.22, [](Kit &k) {
              k.Laser(0, 0.12, 2200, 600, 0.5);
              k.Laser(0.07, 0.12, 2000, 550, 0.45);
            }};
  case 18: // dual_turret: two cannon thumps
    return {0.35, [](Kit &k) {
              for (double at : {0.0, 0.12}) {
                k.Thud(at, 0.18, 80, 0.7);
                k.Noise(at, 0.12, 0.4, 0.03, FILTER_LOW, 2500);
              }
            }};
  case 19: // eject_credit: a coin
    return {0.45, [](Kit &k) {
              k.Blip(0, 0.08, Synth_Note(83), 0.35, WAVE_SQUARE);
              k.Blip(0.07, 0.35, Synth_Note(88), 0.35, WAVE_SQUARE);
            }};
  case 20:
    return {0.95, [](Kit &k) { k.Explosion(0, 0.9, 1.3, 1.0); }};
  case 21:
    return {1.0, [](Kit &k) { k.Explosion(0, 0.95, 1.1, 1.2); }};
  case 22:
    return {1.05, [](Kit &k) {
              k.Explosion(0, 0.6, 1.0, 1.0);
              k.Explosion(0.25, 0.75, 1.4, 0.7);
            }};
  case 23: // extra_fuel: a bubbling rise
    return {0.55, [](Kit &k) {
              for (int i = 0; i < 8; ++i)
                k.Blip(i * 0.055, 0.06, 300 + i * 90 + k.r.Uniform() * 40, 0.3, WAVE_SINE, 1.6);
            }};
  case 25: // fire_ball: a roaring rush with crackle
    return {0.75, [](Kit &k) {
              k.Whoosh(0, 0.7, 300, 1200, 0.8, 0.8);
              for (int i = 0; i < 12; ++i) {
                k.Noise(0.05 + k.r.Uniform() * 0.55, 0.02, 0.25, 0.006, FILTER_HIGH, 2000);
              }
            }};
  case 26: // force_field: an electric hum, looped
    return {1.0,
            [](Kit &k) {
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
            },
            true};
  case 27: // fuel_bar: a tiny tick played every frame the gauge rises
    return {0.035, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.03, 2400, 2600, 0.25, 0.01);
              v.attack = 0.001;
              v.release = 0.005;
              k.Add(v);
            }};
  case 28: // fuel_low: a two-beep alarm, looped
    return {0.8, [](Kit &k) {
              k.Blip(0.0, 0.15, 1050, 0.45, WAVE_SQUARE);
              k.Blip(0.2, 0.15, 1050, 0.45, WAVE_SQUARE);
            }};
  case 29: // heat_seeker: launch and lock beep
    return {0.65, [](Kit &k) {
              k.Whoosh(0, 0.6, 400, 3000, 0.6);
              k.Blip(0.0, 0.06, 1800, 0.3);
              k.Blip(0.1, 0.06, 1800, 0.3);
            }};
  case 30: // hull_hit
    return {0.3, [](Kit &k) {
              k.Thud(0, 0.25, 70, 0.8);
              k.Clang(0, 0.25, 180, 0.35);
            }};
  case 31: // hull_hit2
    return {0.32, [](Kit &k) {
              k.Thud(0, 0.28, 60, 0.8);
              k.Noise(0, 0.2, 0.5, 0.05, FILTER_LOW, 1500, 300);
            }};
  case 32: // incendiary_bomb: a burst that crackles
    return {0.55, [](Kit &k) {
              k.Explosion(0, 0.35, 0.7, 1.5);
              k.Whoosh(0.05, 0.45, 2000, 600, 0.4);
            }};
  case 33: // invulnerability: a shimmering rising chord
    return {1.1, [](Kit &k) {
              for (double n : {60.0, 64.0, 67.0, 72.0}) {
                Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0, 1.05, Synth_Note(n), Synth_Note(n + 12), 0.18, 0);
                v.attack = 0.2;
                v.release = 0.4;
                v.vibrato_rate = 7;
                v.vibrato_depth = 0.01;
                k.Add(v);
              }
            }};
  case 34: // last_alien: a falling two-tone alert
    return {0.6, [](Kit &k) {
              k.Blip(0, 0.2, Synth_Note(79), 0.4, WAVE_SQUARE);
              k.Blip(0.22, 0.35, Synth_Note(74), 0.4, WAVE_SQUARE);
            }};
  case 35: // launcher: a thump and a hiss
    return {0.45, [](Kit &k) {
              k.Thud(0, 0.2, 65, 0.8);
              k.Whoosh(0.02, 0.4, 3000, 800, 0.5);
            }};
  case 36: // linear_child: a spawned child alien
    return {0.25, [](Kit &k) { k.Arpeggio(0, 0.04, {84, 79, 86}, 0.3, WAVE_PULSE, 0.08); }};
  case 37: // long_range_turret: a heavy gun
    return {0.6, [](Kit &k) {
              k.Thud(0, 0.45, 45, 0.9);
              k.Explosion(0, 0.4, 0.8, 0.6);
            }};
  case 38: // mamba_alert: the announcer's double warning over a low horn, then a warbling siren
    return {2.5, [](Kit &k) {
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
            }};
  case 40: // message_char: a short menu click
    return {0.03, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.025, 1800, 1500, 0.35, 0.008);
              v.attack = 0.0005;
              v.release = 0.004;
              k.Add(v);
            }};
  case 41: // meteor_laser: a long buzzing beam
    return {0.55, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SAW, 0, 0.5, 700, 500, 0.5, 0);
              v.release = 0.15;
              v.vibrato_rate = 40;
              v.vibrato_depth = 0.05;
              v.detune = 0.02;
              v.filter = FILTER_LOW;
              v.cutoff0 = 4000;
              k.Add(v);
            }};
  case 42: // mine_explosion: sharp
    return {0.75, [](Kit &k) {
              k.Explosion(0, 0.7, 0.8, 1.4);
              k.Clang(0, 0.2, 700, 0.2);
            }};
  case 43: // mine_sound: a mine laid
    return {0.3, [](Kit &k) {
              k.Thud(0, 0.15, 120, 0.5);
              k.Blip(0.08, 0.15, 440, 0.3, WAVE_TRIANGLE);
            }};
  case 44: // mine_tick
    return {0.05, [](Kit &k) { k.Blip(0, 0.04, 3000, 0.35, WAVE_SQUARE); }};
  case 45: // mini_beam_laser
    return {0.26, [](Kit &k) { k.Laser(0, 0.24, 3000, 1200, 0.5, WAVE_SAW); }};
  case 46: // missile: flight
    return {0.85, [](Kit &k) {
              k.Whoosh(0, 0.8, 800, 1600, 0.7, 1.0);
              k.Add(k.Tone(WAVE_SAW, 0, 0.8, 140, 180, 0.12, 0.5));
            }};
  case 47: // no_sale: an error buzz
    return {0.35, [](Kit &k) {
              k.Blip(0, 0.12, 180, 0.5, WAVE_SQUARE);
              k.Blip(0.15, 0.18, 140, 0.5, WAVE_SQUARE);
            }};
  case 48: // option_select: a quick confirming blip
    return {0.1, [](Kit &k) {
              k.Blip(0, 0.045, Synth_Note(84), 0.35, WAVE_SQUARE);
              k.Blip(0.045, 0.05, Synth_Note(91), 0.35, WAVE_SQUARE);
            }};
  case 49: // player_explosion: the biggest
    return {1.7, [](Kit &k) {
              k.Explosion(0, 1.65, 1.8, 1.0);
              k.Explosion(0.2, 1.2, 1.2, 1.2);
              k.Laser(0, 0.6, 1200, 60, 0.3, WAVE_SAW);
            }};
  case 50: // player_heal
    return {0.65, [](Kit &k) { k.Arpeggio(0, 0.08, {67, 71, 74, 79}, 0.3, WAVE_TRIANGLE, 0.3); }};
  case 51: // player_hit: a zap and crunch
    return {0.26, [](Kit &k) {
              k.Laser(0, 0.18, 900, 120, 0.5, WAVE_SAW);
              k.Thud(0, 0.2, 80, 0.5);
            }};
  case 52: // player_one_hiscore: a fanfare
    return {1.3, [](Kit &k) {
              k.Arpeggio(0, 0.12, {67, 72, 76}, 0.35, WAVE_SQUARE, 0.12);
              Synth_Voice v = k.Tone(WAVE_SQUARE, 0.36, 0.9, Synth_Note(79), Synth_Note(79), 0.35, 0);
              v.release = 0.3;
              v.vibrato_rate = 6;
              v.vibrato_depth = 0.01;
              v.filter = FILTER_LOW;
              v.cutoff0 = 4000;
              k.Add(v);
              k.Add(k.Tone(WAVE_TRIANGLE, 0.36, 0.9, Synth_Note(55), Synth_Note(55), 0.3, 0.5));
            }};
  case 53: // power_laser
    return {0.38, [](Kit &k) {
              k.Laser(0, 0.35, 1800, 250, 0.6, WAVE_SAW);
              k.Thud(0, 0.15, 90, 0.4);
            }};
  case 54: // powerup_collection
    return {0.35, [](Kit &k) { k.Arpeggio(0, 0.045, {72, 76, 79, 84, 88}, 0.32, WAVE_SQUARE, 0.1); }};
  case 55: // quickshot_drop: a falling blip
    return {0.3, [](Kit &k) { k.Blip(0, 0.28, 1400, 0.4, WAVE_TRIANGLE, 0.35); }};
  case 56: // quickshot: a quick rising blip
    return {0.2, [](Kit &k) { k.Blip(0, 0.18, 600, 0.4, WAVE_SQUARE, 2.5); }};
  case 57: // reactor_siren: rising and falling, looped during the meltdown
    return {2.0, [](Kit &k) {
              for (int half = 0; half < 2; ++half) {
                Synth_Voice v = k.Tone(WAVE_SAW, half, 1.0, half ? 1100 : 500, half ? 500 : 1100, 0.4, 0);
                v.attack = 0.02;
                v.release = 0.02;
                v.filter = FILTER_LOW;
                v.cutoff0 = 3500;
                v.detune = 0.006;
                k.Add(v);
              }
            }};
  case 58: // replay: the game-secret jingle
    return {1.0, [](Kit &k) {
              k.Arpeggio(0, 0.1, {72, 74, 76, 79, 76, 79}, 0.3, WAVE_SQUARE, 0.12);
              k.Blip(0.6, 0.4, Synth_Note(84), 0.35, WAVE_TRIANGLE);
            }};
  case 59: // scoop_crate: an alien sucks up a crate
    return {0.42, [](Kit &k) {
              k.Whoosh(0, 0.4, 3000, 400, 0.6, 3);
              k.Blip(0.25, 0.15, 300, 0.3, WAVE_SINE, 0.5);
            }};
  case 60: // secret: a mysterious chime
    return {1.3, [](Kit &k) {
              for (double n : {81.0, 76.0, 72.0, 88.0}) {
                Synth_Voice v =
                    k.Tone(WAVE_SINE, (n == 88.0 ? 0.45 : 0.0) + (n == 76.0 ? 0.15 : 0.0) + (n == 72.0 ? 0.3 : 0.0),
                           0.8, Synth_Note(n), Synth_Note(n), 0.25, 0.35);
                k.Add(v);
                v.f0 = v.f1 = Synth_Note(n) * 2.76;
                v.amp = 0.08;
                k.Add(v);
              }
            }};
  case 61: // shield_hit: an electric fizz
    return {0.3, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_NOISE, 0, 0.28, 1, 1, 0.5, 0.1);
              v.filter = FILTER_BAND;
              v.cutoff0 = 4000;
              v.cutoff1 = 1500;
              v.resonance = 3;
              k.Add(v);
              k.Add(k.Tone(WAVE_SQUARE, 0, 0.2, 300, 280, 0.2, 0.08));
            }};
  case 62: // shields_low: a two-tone claxon, looped
    return {1.0, [](Kit &k) { k.Claxon(523, 392, 2200); }};
  case 63: // shields_low2: the second player's claxon, lower
    return {1.0, [](Kit &k) { k.Claxon(440, 330, 1800); }};
  case 64: // shields_up: a rising sweep into a chord
    return {0.85, [](Kit &k) {
              k.Whoosh(0, 0.5, 300, 4000, 0.4);
              for (double n : {64.0, 71.0, 76.0}) {
                Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0.3, 0.5, Synth_Note(n), Synth_Note(n), 0.2, 0.2);
                v.attack = 0.02;
                k.Add(v);
              }
            }};
  case 65: // shrink_brick
    return {0.6, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_TRIANGLE, 0, 0.58, 900, 150, 0.5, 0);
              v.vibrato_rate = 12;
              v.vibrato_depth = 0.04;
              v.release = 0.1;
              k.Add(v);
            }};
  case 66: // shrink_me
    return {0.7, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.68, 1200, 200, 0.35, 0);
              v.vibrato_rate = 18;
              v.vibrato_depth = 0.06;
              v.release = 0.1;
              v.filter = FILTER_LOW;
              v.cutoff0 = 3000;
              k.Add(v);
            }};
  case 67: // single_shot: the player's laser
    return {0.16, [](Kit &k) { k.Laser(0, 0.15, 2400, 700, 0.55); }};
  case 68:
    return {0.4, [](Kit &k) { k.Explosion(0, 0.38, 0.6, 1.2); }};
  case 69:
    return {0.42, [](Kit &k) { k.Explosion(0, 0.4, 0.7, 1.0); }};
  case 70:
    return {0.45, [](Kit &k) {
              k.Explosion(0, 0.42, 0.65, 1.3);
              k.Clang(0, 0.15, 800, 0.15);
            }};
  case 71: // smart_bomb: a huge blast with a falling sweep
    return {1.9, [](Kit &k) {
              k.Explosion(0, 1.85, 2.0, 1.2);
              k.Laser(0, 1.0, 3000, 40, 0.35, WAVE_SAW);
              k.Whoosh(0, 1.2, 4000, 200, 0.4);
            }};
  case 72: // switch: a mechanical click-clunk
    return {0.22, [](Kit &k) {
              k.Clang(0, 0.05, 2000, 0.4);
              k.Thud(0.06, 0.12, 140, 0.5);
              k.Clang(0.06, 0.1, 600, 0.25);
            }};
  case 73: // teleport: a shimmering warp
    return {1.05, [](Kit &k) {
              for (int i = 0; i < 3; ++i) {
                Synth_Voice v = k.Tone(WAVE_SINE, i * 0.05, 0.95, 200 * (i + 1), 2400 * (i + 1), 0.25, 0);
                v.vibrato_rate = 15 + i * 4;
                v.vibrato_depth = 0.05;
                v.attack = 0.05;
                v.release = 0.4;
                k.Add(v);
              }
              k.Whoosh(0, 1.0, 500, 6000, 0.25);
            }};
  case 74: // thrusters: a soft rumble burst that overlaps itself smoothly
    return {0.3, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_NOISE, 0, 0.3, 1, 1, 0.7, 0);
              v.attack = 0.08;
              v.release = 0.15;
              v.filter = FILTER_LOW;
              v.cutoff0 = 700;
              v.cutoff1 = 500;
              k.Add(v);
            }};
  case 75: // time_tick: shorter than the finale's tick interval
    return {0.04, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SINE, 0, 0.035, 2200, 2200, 0.45, 0.012);
              v.attack = 0.0005;
              v.release = 0.005;
              k.Add(v);
            }};
  case 76: // timer_countdown
    return {0.16, [](Kit &k) { k.Blip(0, 0.14, 880, 0.4, WAVE_SQUARE); }};
  case 77: // triple_shot
    return {0.26, [](Kit &k) {
              for (int i = 0; i < 3; ++i) k.Laser(i * 0.055, 0.1, 2300 - i * 150, 650, 0.45);
            }};
  case 78: // turret_hit: a metal ping
    return {0.22, [](Kit &k) { k.Clang(0, 0.2, 650, 0.55); }};
  case 79: // upgrade: a power-up rise
    return {0.75, [](Kit &k) {
              Synth_Voice v = k.Tone(WAVE_SQUARE, 0, 0.5, 200, 1600, 0.3, 0);
              v.filter = FILTER_LOW;
              v.cutoff0 = 800;
              v.cutoff1 = 6000;
              v.release = 0.05;
              k.Add(v);
              k.Arpeggio(0.45, 0.06, {84, 88, 91}, 0.3, WAVE_SQUARE, 0.15);
            }};
  case 80: // warp: a steady rushing roar (the game may loop it through a boost)
    return {1.4,
            [](Kit &k) {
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
            },
            true};
  case 81: // pickup_deactivate: a falling two-tone
    return {0.3, [](Kit &k) {
              k.Blip(0, 0.12, Synth_Note(76), 0.35, WAVE_TRIANGLE);
              k.Blip(0.12, 0.16, Synth_Note(69), 0.35, WAVE_TRIANGLE);
            }};
  default:
    return {0.0, nullptr};
  }
}

} // namespace

std::string Sound_File_Name(int id) {
  if (id >= 0 && id < SOUND_FIRST_LOOP) return std::string("FMOD_Sfx\\") + kEffect_Names[id] + ".ogg";
  if (id >= SOUND_FIRST_LOOP && id < SOUND_COUNT)
    return std::string("FMOD_Sfx\\Loops\\") + kLoop_Names[id - SOUND_FIRST_LOOP] + ".ogg";
  return {};
}

bool Sound_Effect_Loops(int id) {
  switch (id) {
  case 11:
  case 26:
  case 28:
  case 57:
  case 62:
  case 63:
  case 80:
    return true;
  default:
    return false;
  }
}

bool Sound_Make_Effect(int id, Synth_Buffer &out, std::string &error) {
  if (id == 24) return Voice_Effect("EH K S T R AH | L AY:1.5 F", 98, out, error);
  if (id == 39) return Voice_Effect("M EH D IH P AE:1.3 K", 98, out, error);
  if (id == 82) return Voice_Effect("EH K S T R AH | T AY:1.4 M:2", 98, out, error);
  const Effect_Recipe recipe = Effect(id);
  if (!recipe.make) {
    error = "no recipe for sound " + std::to_string(id);
    return false;
  }
  const bool loops = Sound_Effect_Loops(id);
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
  for (int pass = 0; pass < (recipe.continuous ? 1 : 3); ++pass) {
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

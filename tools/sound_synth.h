// The small synthesizer the data generator makes every sound effect, ambience piece and music track
// with: oscillators, noise, envelopes, filters and a few effects over float sample buffers.
// Everything is deterministic: noise comes from a seeded generator owned by the caller.
#pragma once
#include <cstdint>
#include <vector>

constexpr double SYNTH_PI = 3.14159265358979323846;

// A fixed-sequence random generator (xorshift64*), so a recipe gives the same samples every run.
class Synth_Random {
public:
  explicit Synth_Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (state_ == 0) state_ = 1;
  }
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); } // 0..1
  double Signed() { return Uniform() * 2.0 - 1.0; }                                           // -1..1

private:
  std::uint64_t state_;
};

// Mono samples in -1..1 at a sample rate.
struct Synth_Buffer {
  int rate = 22050;
  std::vector<float> samples;

  Synth_Buffer() = default;
  Synth_Buffer(int sample_rate, double seconds)
      : rate(sample_rate), samples(static_cast<std::size_t>(seconds * sample_rate + 0.5), 0.0f) {}
  double Seconds() const { return static_cast<double>(samples.size()) / rate; }
  std::size_t Index(double seconds) const { return static_cast<std::size_t>(seconds * rate + 0.5); }
};

enum Synth_Wave { WAVE_SINE, WAVE_SQUARE, WAVE_SAW, WAVE_TRIANGLE, WAVE_NOISE, WAVE_PULSE };
enum Synth_Filter { FILTER_NONE, FILTER_LOW, FILTER_HIGH, FILTER_BAND };

// One sounding voice added into a buffer: an oscillator whose pitch glides from f0 to f1
// (exponentially), shaped by an attack / hold / exponential-decay envelope and an optional filter
// whose cutoff glides from cutoff0 to cutoff1.
struct Synth_Voice {
  Synth_Wave wave = WAVE_SINE;
  double start = 0.0, length = 0.2; // seconds
  double f0 = 440.0, f1 = 0.0;      // Hz; f1 0 = no glide
  double amp = 0.5;
  double attack = 0.004, hold = 0.0;              // seconds
  double decay = 0.1;                             // time constant of the exponential decay after the hold; 0 = none
  double release = 0.01;                          // linear fade over the last seconds of the voice
  double vibrato_rate = 0.0, vibrato_depth = 0.0; // Hz, fraction of the pitch
  double duty = 0.5;                              // pulse width for WAVE_PULSE
  Synth_Filter filter = FILTER_NONE;
  double cutoff0 = 1000.0, cutoff1 = 0.0, resonance = 0.7; // Hz; cutoff1 0 = no glide; resonance 0.5..8
  double detune = 0.0;                                     // a second oscillator this fraction above, at equal level
  double pan = 0.0;                                        // used by the stereo mix of the music
};

void Synth_Add(Synth_Buffer &buffer, const Synth_Voice &voice, Synth_Random &random);

// A state-variable filter run over a whole buffer, cutoff gliding linearly from c0 to c1.
void Synth_Filter_Buffer(Synth_Buffer &buffer, Synth_Filter mode, double c0, double c1, double resonance);
// Feedback echo.
void Synth_Echo(Synth_Buffer &buffer, double delay, double feedback, double mix);
// A small room: the reverberation (wet signal only) of a buffer, from parallel damped combs and
// series all-passes. spread lengthens every delay by that many samples, for a second channel.
Synth_Buffer Synth_Reverb(const Synth_Buffer &buffer, double room, double damping, int spread);
// Soft saturation: tanh(drive x) / tanh(drive).
void Synth_Drive(Synth_Buffer &buffer, double drive);
// Scales so the loudest sample is at peak (a silent buffer stays silent).
void Synth_Normalise(Synth_Buffer &buffer, double peak);
// Linear fades at both ends, so a sound starts and stops at zero.
void Synth_Fade_Edges(Synth_Buffer &buffer, double fade_in, double fade_out);
// Makes the buffer loop without a seam: everything past `period` seconds (the ringing tails of the
// last notes) is added onto the start and cut off, as if the sound had already been playing round.
// Material that repeats with the period then joins end to start exactly.
void Synth_Wrap_Tail(Synth_Buffer &buffer, double period);
// Adds b into a at an offset, scaled.
void Synth_Mix(Synth_Buffer &a, const Synth_Buffer &b, double at, double gain);
double Synth_Peak(const Synth_Buffer &buffer);
double Synth_Rms(const Synth_Buffer &buffer);

// The frequency of a MIDI note number (69 = A 440).
double Synth_Note(double midi);

/*
 * Renders voices into mono float buffers and then shapes whole buffers with filters, echo, reverb,
 * saturation and level changes. For each sample Synth_Add runs an oscillator, an optional filter
 * and an envelope, and adds the result to what the buffer already holds, so voices overlap freely
 * and sums can pass 1. Nothing here clips; Synth_Normalise sets the peak to a chosen level. Noise
 * draws from the caller's generator, so the order of the voices is part of the sound.
 */
#include "tools/sound_synth.h"

#include <algorithm>
#include <cmath>

namespace {

// Chamberlin state-variable filter, stable for cutoffs below about a sixth of the sample rate;
// higher cutoffs are clamped there.
struct State_Variable {
  // Filter memory carried from one sample to the next, so each voice or buffer pass needs its own
  // instance.
  double low = 0.0, band = 0.0;
  // The starting value of -1 makes the first Run compute f. The cache compares the cutoff alone,
  // so an instance must stay at one sample rate.
  double last_cutoff = -1.0, f = 0.0;
  double Run(double input, Synth_Filter mode, double cutoff, double resonance, int rate) {
    if (cutoff != last_cutoff) {
      last_cutoff = cutoff;
      // At 44100 Hz the clamp lies near 6785 Hz, which holds f to about 0.93.
      f = 2.0 * std::sin(SYNTH_PI * std::min(cutoff, rate / 6.5) / rate);
    }
    // Damping: resonance 0.5 gives 2, and 8 gives 0.125. The floor also keeps a zero resonance
    // from dividing by zero.
    const double q = 1.0 / std::max(resonance, 0.5);
    // The order matters: low uses the previous band, high uses the new low, and band then uses the
    // new high.
    low += f * band;
    const double high = input - low - q * band;
    band += f * high;
    switch (mode) {
    case FILTER_LOW:
      return low;
    case FILTER_HIGH:
      return high;
    case FILTER_BAND:
      return band;
    default:
      return input;
    }
  }
};

// The correction that rounds off a waveform's jump over one sample either side of it (a polynomial
// band-limited step), which keeps saw and square waves from folding harsh aliases into the sound.
double Blep(double t, double dt) {
  // Just after the jump. At t = 0 this gives -1, so a pulse that has just risen to 1 is drawn at
  // 0, halfway up.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  // Just before the jump, rising towards 1 as the phase nears its wrap. With dt up to 0.5 the two
  // windows do not overlap.
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// phase 0..1; dt is the phase step per sample.
double Oscillator(Synth_Wave wave, double phase, double dt, double duty, Synth_Random &random) {
  switch (wave) {
  case WAVE_SINE:
    return std::sin(2.0 * SYNTH_PI * phase);
  case WAVE_SQUARE:
    duty = 0.5;
    [[fallthrough]];
  case WAVE_PULSE: {
    double v = phase < duty ? 1.0 : -1.0;
    v += Blep(phase, dt);
    // Distance past the falling edge, wrapped into 0..1: phase 0.1 with duty 0.25 gives -0.15,
    // which becomes 0.85.
    double falling = phase - duty;
    if (falling < 0.0) falling += 1.0;
    return v - Blep(falling, dt);
  }
  case WAVE_SAW:
    // The saw drops where the pulse rises, hence the subtraction. The triangle below has no jump
    // and needs no correction.
    return 2.0 * phase - 1.0 - Blep(phase, dt);
  case WAVE_TRIANGLE:
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
  case WAVE_NOISE:
    return random.Signed();
  }
  return 0.0;
}

} // namespace

// Twelve notes double the frequency: 81 gives 880 Hz, 60 about 261.6 Hz.
double Synth_Note(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Start and length must not be negative, as both become unsigned sample counts. A voice running
// past the buffer is cut there without its release, because the fade is timed from the voice's own
// length.
void Synth_Add(Synth_Buffer &buffer, const Synth_Voice &v, Synth_Random &random) {
  const std::size_t first = buffer.Index(v.start);
  const std::size_t count = static_cast<std::size_t>(v.length * buffer.rate + 0.5);
  const double f1 = v.f1 > 0.0 ? v.f1 : v.f0;
  const double c1 = v.cutoff1 > 0.0 ? v.cutoff1 : v.cutoff0;
  // Glides are exponential; steady pitches and cutoffs skip the per-sample pow.
  const bool pitch_glides = f1 != v.f0, cutoff_glides = c1 != v.cutoff0;
  // Logs of the end-to-start ratios, so a glide needs a start above zero. From 440 to 880 Hz the
  // halfway point is about 622 Hz, equal musical steps in equal times.
  const double pitch_log = std::log(f1 / v.f0), cutoff_log = std::log(c1 / v.cutoff0);
  // The second oscillator starts a quarter cycle ahead, so a detuned pair does not begin in step.
  double phase = 0.0, phase2 = 0.25;
  State_Variable filter;
  for (std::size_t i = 0; i < count && first + i < buffer.samples.size(); ++i) {
    const double t = static_cast<double>(i) / buffer.rate;
    // Runs from 0 on the first sample to exactly 1 on the last; a one-sample voice would otherwise
    // divide by zero.
    const double x = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    double f = pitch_glides ? v.f0 * std::exp(pitch_log * x) : v.f0;
    if (v.vibrato_depth > 0.0) f *= 1.0 + v.vibrato_depth * std::sin(2.0 * SYNTH_PI * v.vibrato_rate * t);
    // Only the edge correction sees this cap; the phase below advances by the uncapped step.
    const double dt = std::min(f / buffer.rate, 0.5);
    double s = Oscillator(v.wave, phase, dt, v.duty, random);
    if (v.detune != 0.0) {
      // Averaging keeps the pair within the range of one oscillator. Detuned noise takes two
      // random draws per sample.
      s = 0.5 * (s + Oscillator(v.wave, phase2, dt * (1.0 + v.detune), v.duty, random));
      phase2 += f * (1.0 + v.detune) / buffer.rate;
      phase2 -= std::floor(phase2);
    }
    phase += f / buffer.rate;
    phase -= std::floor(phase);
    if (v.filter != FILTER_NONE) {
      const double cutoff = cutoff_glides ? v.cutoff0 * std::exp(cutoff_log * x) : v.cutoff0;
      s = filter.Run(s, v.filter, cutoff, v.resonance, buffer.rate);
    }
    // Rises linearly, holds at 1, then decays. With attack 0.004, hold 0 and decay 0.1, the level
    // at 0.104 s is about 0.37.
    double envelope = 1.0;
    if (t < v.attack)
      envelope = t / v.attack;
    else if (v.decay > 0.0 && t > v.attack + v.hold)
      envelope = std::exp(-(t - v.attack - v.hold) / v.decay);
    const double left = v.length - t;
    if (v.release > 0.0 && left < v.release) envelope *= std::max(left, 0.0) / v.release;
    buffer.samples[first + i] += static_cast<float>(s * envelope * v.amp);
  }
}

// Equal c0 and c1 keep the cutoff constant, so the filter coefficient is computed once for the
// whole buffer.
void Synth_Filter_Buffer(Synth_Buffer &buffer, Synth_Filter mode, double c0, double c1, double resonance) {
  State_Variable filter;
  const std::size_t n = buffer.samples.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    buffer.samples[i] =
        static_cast<float>(filter.Run(buffer.samples[i], mode, c0 + (c1 - c0) * x, resonance, buffer.rate));
  }
}

// With feedback 0.5 and mix 0.4, a single sample of 1 returns as 0.4, 0.2 and 0.1 at one, two and
// three delays. Feedback must stay below 1 for echoes to die away, and those past the buffer's end
// are lost.
void Synth_Echo(Synth_Buffer &buffer, double delay, double feedback, double mix) {
  const std::size_t d = std::max<std::size_t>(1, buffer.Index(delay));
  std::vector<float> line(buffer.samples.size(), 0.0f);
  for (std::size_t i = 0; i < buffer.samples.size(); ++i) {
    const float echoed = i >= d ? line[i - d] : 0.0f;
    // Stored before the sample is overwritten, so mix sets only what is heard and not what is fed
    // back.
    line[i] = static_cast<float>(buffer.samples[i] + echoed * feedback);
    buffer.samples[i] = static_cast<float>(buffer.samples[i] + echoed * mix);
  }
}

// The result has the input's length, so the input needs silence at its end for the tail to ring
// into.
Synth_Buffer Synth_Reverb(const Synth_Buffer &buffer, double room, double damping, int spread) {
  // Delays in samples at 44100 Hz, mutually prime so the echoes do not pile up into a pitch.
  static const int kComb[4] = {1116, 1188, 1277, 1356};
  static const int kAllpass[2] = {556, 441};
  const double scale = buffer.rate / 44100.0;
  Synth_Buffer wet(buffer.rate, 0.0);
  wet.samples.assign(buffer.samples.size(), 0.0f);
  for (int c = 0; c < 4; ++c) {
    // At 22050 Hz with spread 0, 1116 becomes 558. The result must be at least 1 for the modulo
    // below.
    const std::size_t d = static_cast<std::size_t>((kComb[c] + spread) * scale);
    std::vector<double> line(d, 0.0);
    double low = 0.0;
    for (std::size_t i = 0, at = 0; i < buffer.samples.size(); ++i, at = (at + 1) % d) {
      // Reading the slot before writing it makes the circular line a delay of exactly d samples.
      const double out = line[at];
      // Each trip round the loop loses highs: damping 0 leaves repeats unfiltered, values near 1
      // dull them strongly. room scales each repeat and must be below 1 to decay.
      low = out * (1.0 - damping) + low * damping;
      line[at] = buffer.samples[i] + low * room;
      wet.samples[i] += static_cast<float>(out * 0.25);
    }
  }
  // Works in place on wet, so the second stage processes the first one's output.
  for (int a = 0; a < 2; ++a) {
    const std::size_t d = static_cast<std::size_t>((kAllpass[a] + spread) * scale);
    std::vector<double> line(d, 0.0);
    for (std::size_t i = 0, at = 0; i < wet.samples.size(); ++i, at = (at + 1) % d) {
      const double delayed = line[at];
      const double input = wet.samples[i];
      line[at] = input + delayed * 0.5;
      wet.samples[i] = static_cast<float>(delayed - input);
    }
  }
  return wet;
}

// drive must not be zero, since tanh(0) is the divisor. At drive 2, an input of 0.5 becomes about
// 0.79 while 1 stays 1.
void Synth_Drive(Synth_Buffer &buffer, double drive) {
  const double scale = 1.0 / std::tanh(drive);
  for (float &s : buffer.samples) s = static_cast<float>(std::tanh(s * drive) * scale);
}

double Synth_Peak(const Synth_Buffer &buffer) {
  double peak = 0.0;
  for (float s : buffer.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  return peak;
}

double Synth_Rms(const Synth_Buffer &buffer) {
  double sum = 0.0;
  for (float s : buffer.samples) sum += static_cast<double>(s) * s;
  return buffer.samples.empty() ? 0.0 : std::sqrt(sum / buffer.samples.size());
}

void Synth_Normalise(Synth_Buffer &buffer, double peak) {
  const double now = Synth_Peak(buffer);
  // Avoids an enormous or infinite gain on silence.
  if (now <= 1e-9) return;
  const double gain = peak / now;
  for (float &s : buffer.samples) s = static_cast<float>(s * gain);
}

void Synth_Fade_Edges(Synth_Buffer &buffer, double fade_in, double fade_out) {
  const std::size_t n = buffer.samples.size();
  const std::size_t a = std::min(n, buffer.Index(fade_in)), b = std::min(n, buffer.Index(fade_out));
  // The outermost samples are multiplied by 0. Where the two fades overlap, both apply.
  for (std::size_t i = 0; i < a; ++i) buffer.samples[i] *= static_cast<float>(i) / a;
  for (std::size_t i = 0; i < b; ++i) buffer.samples[n - 1 - i] *= static_cast<float>(i) / b;
}

void Synth_Wrap_Tail(Synth_Buffer &buffer, double period) {
  const std::size_t n = buffer.Index(period);
  // A period of zero, or one reaching the buffer's end, leaves the buffer unchanged.
  if (n == 0 || n >= buffer.samples.size()) return;
  // The modulo folds tails longer than a period: with n = 4, sample 9 lands on 1.
  for (std::size_t i = n; i < buffer.samples.size(); ++i) buffer.samples[(i - n) % n] += buffer.samples[i];
  buffer.samples.resize(n);
}

// Offsets use a's rate and nothing is resampled, so both buffers must share one. Whatever of b
// passes a's end is dropped.
void Synth_Mix(Synth_Buffer &a, const Synth_Buffer &b, double at, double gain) {
  const std::size_t first = a.Index(at);
  for (std::size_t i = 0; i < b.samples.size() && first + i < a.samples.size(); ++i)
    a.samples[first + i] += static_cast<float>(b.samples[i] * gain);
}

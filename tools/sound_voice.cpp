#include "tools/sound_voice.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

enum Phoneme_Kind { VOWEL, LIQUID, NASAL, FRICATIVE, STOP, ASPIRATE };

// Formant frequencies of a typical adult voice; a diphthong glides to its second set.
struct Phoneme {
  const char *name;
  Phoneme_Kind kind;
  double milliseconds;
  double f1, f2, f3;                // formants at the start
  double e1, e2, e3;                // formants at the end (0: same as the start)
  double voicing;                   // 0..1
  double frication;                 // 0..1
  double noise_centre, noise_width; // Hz, of the frication or the stop's burst
};

constexpr Phoneme kPhonemes[] = {
    {"AA", VOWEL, 120, 730, 1090, 2440, 0, 0, 0, 1, 0, 0, 0},
    {"AE", VOWEL, 120, 660, 1720, 2410, 0, 0, 0, 1, 0, 0, 0},
    {"AH", VOWEL, 90, 620, 1220, 2550, 0, 0, 0, 1, 0, 0, 0},
    {"AO", VOWEL, 120, 570, 840, 2410, 0, 0, 0, 1, 0, 0, 0},
    {"EH", VOWEL, 100, 530, 1840, 2480, 0, 0, 0, 1, 0, 0, 0},
    {"ER", VOWEL, 120, 490, 1350, 1690, 0, 0, 0, 1, 0, 0, 0},
    {"IH", VOWEL, 90, 390, 1990, 2550, 0, 0, 0, 1, 0, 0, 0},
    {"IY", VOWEL, 120, 270, 2290, 3010, 0, 0, 0, 1, 0, 0, 0},
    {"UH", VOWEL, 100, 440, 1020, 2240, 0, 0, 0, 1, 0, 0, 0},
    {"UW", VOWEL, 120, 300, 870, 2240, 0, 0, 0, 1, 0, 0, 0},
    {"AY", VOWEL, 190, 730, 1090, 2440, 300, 2200, 2900, 1, 0, 0, 0},
    {"EY", VOWEL, 170, 480, 1900, 2500, 290, 2250, 2950, 1, 0, 0, 0},
    {"OW", VOWEL, 170, 520, 900, 2400, 330, 780, 2300, 1, 0, 0, 0},
    {"L", LIQUID, 70, 360, 1300, 2800, 0, 0, 0, 0.75, 0, 0, 0},
    {"R", LIQUID, 75, 420, 1300, 1650, 0, 0, 0, 0.75, 0, 0, 0},
    {"W", LIQUID, 70, 300, 700, 2200, 0, 0, 0, 0.7, 0, 0, 0},
    {"Y", LIQUID, 70, 280, 2200, 3000, 0, 0, 0, 0.7, 0, 0, 0},
    {"M", NASAL, 80, 250, 1000, 2200, 0, 0, 0, 0.7, 0, 0, 0},
    {"N", NASAL, 75, 250, 1600, 2600, 0, 0, 0, 0.55, 0, 0, 0},
    {"NG", NASAL, 85, 250, 2200, 2750, 0, 0, 0, 0.6, 0, 0, 0},
    {"S", FRICATIVE, 115, 400, 1700, 2600, 0, 0, 0, 0, 0.7, 6200, 2200},
    {"SH", FRICATIVE, 115, 400, 1800, 2500, 0, 0, 0, 0, 0.7, 3200, 1600},
    {"F", FRICATIVE, 100, 400, 1400, 2500, 0, 0, 0, 0, 0.35, 5000, 5000},
    {"Z", FRICATIVE, 90, 300, 1700, 2600, 0, 0, 0, 0.4, 0.45, 6000, 2200},
    {"V", FRICATIVE, 80, 300, 1400, 2500, 0, 0, 0, 0.45, 0.25, 4500, 5000},
    {"HH", ASPIRATE, 70, 600, 1400, 2500, 0, 0, 0, 0, 0, 0, 0},
    {"P", STOP, 85, 400, 1000, 2300, 0, 0, 0, 0, 0.6, 900, 1400},
    {"B", STOP, 70, 400, 1000, 2300, 0, 0, 0, 0.15, 0.4, 900, 1400},
    {"T", STOP, 80, 400, 1700, 2600, 0, 0, 0, 0, 0.7, 4500, 2500},
    {"D", STOP, 65, 400, 1700, 2600, 0, 0, 0, 0.15, 0.45, 4000, 2500},
    {"K", STOP, 85, 400, 1900, 2500, 0, 0, 0, 0, 0.7, 2200, 1200},
    {"G", STOP, 70, 400, 1900, 2500, 0, 0, 0, 0.15, 0.45, 2200, 1200},
};

const Phoneme *Find(const std::string &name) {
  for (const Phoneme &p : kPhonemes)
    if (name == p.name) return &p;
  return nullptr;
}

// Two-pole resonator (a formant). The vocal-tract cascade uses unity gain at 0 Hz, which gives the
// formants their natural relative levels; the frication band uses unity gain at its centre, so its
// loudness does not depend on where the band lies.
struct Resonator {
  double y1 = 0.0, y2 = 0.0;
  double Run(double x, double frequency, double bandwidth, int rate, bool unity_peak = false) {
    const double t = 1.0 / rate;
    const double r = std::exp(-SYNTH_PI * bandwidth * t);
    const double theta = 2.0 * SYNTH_PI * frequency * t;
    const double c = -r * r;
    const double b = 2.0 * r * std::cos(theta);
    const double a = unity_peak ? (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * theta) + r * r) : 1.0 - b - c;
    const double y = a * x + b * y1 + c * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The sound-making targets for one stretch of time.
struct Voice_Target {
  double f1, f2, f3, voicing, frication, aspiration, noise_centre, noise_width;
};

struct Segment {
  double seconds;
  Voice_Target start, end;
};

void Add_Segment(std::vector<Segment> &segments, double seconds, const Voice_Target &start, const Voice_Target &end) {
  segments.push_back({seconds, start, end});
}

// The frication's level against the voiced sounds, set by ear and by comparing the loudness of the
// hiss of S with that of a vowel.
constexpr double kHiss_Level = 0.12;

} // namespace

bool Voice_Speak(const std::string &phonemes, double pitch, Synth_Buffer &out, std::string &error) {
  std::vector<Segment> segments;
  const Voice_Target silence{500, 1500, 2500, 0, 0, 0, 3000, 2000};
  Add_Segment(segments, 0.03, silence, silence);
  std::istringstream words(phonemes);
  std::string word;
  while (words >> word) {
    if (word == "|") {
      Add_Segment(segments, 0.07, silence, silence);
      continue;
    }
    double factor = 1.0;
    const std::size_t colon = word.find(':');
    if (colon != std::string::npos) {
      factor = std::atof(word.c_str() + colon + 1);
      word.resize(colon);
    }
    const Phoneme *p = Find(word);
    if (!p || factor <= 0.0) {
      error = "unknown phoneme " + word;
      return false;
    }
    const double seconds = p->milliseconds * 0.001 * factor;
    const Voice_Target a{p->f1, p->f2, p->f3, p->voicing, p->frication, 0, p->noise_centre, p->noise_width};
    Voice_Target b = a;
    if (p->e1 > 0) b.f1 = p->e1, b.f2 = p->e2, b.f3 = p->e3;
    if (p->kind == STOP) {
      // Closure, burst, then (unvoiced) a breath of aspiration into the next sound.
      Voice_Target closure = a;
      closure.frication = 0;
      closure.voicing = p->voicing;
      Add_Segment(segments, seconds * 0.55, closure, closure);
      Voice_Target burst = a;
      burst.voicing = 0;
      Add_Segment(segments, 0.018, burst, burst);
      if (p->voicing == 0) {
        Voice_Target breath = a;
        breath.frication = 0;
        breath.aspiration = 0.35;
        Add_Segment(segments, seconds * 0.35, breath, breath);
      }
    } else if (p->kind == ASPIRATE) {
      Voice_Target breath = a;
      breath.aspiration = 0.6;
      Add_Segment(segments, seconds, breath, breath);
    } else {
      Add_Segment(segments, seconds, a, b);
    }
  }
  Add_Segment(segments, 0.06, silence, silence);

  double total = 0.0;
  for (const Segment &s : segments) total += s.seconds;
  out = Synth_Buffer(out.rate, total);
  const int rate = out.rate;
  Synth_Random random(0x766F696365ull);
  Resonator r1, r2, r3, r4, r5, noise_band;
  // Parameters follow their targets through one-pole smoothing, which joins the phonemes the way
  // the mouth does (formants) and without clicks (amplitudes).
  Voice_Target now = segments.front().start;
  const double formant_speed = 1.0 - std::exp(-1.0 / (0.018 * rate));
  const double level_speed = 1.0 - std::exp(-1.0 / (0.006 * rate));
  double phase = 0.0, previous_flow = 0.0, previous_voiced = 0.0;
  std::size_t sample = 0;
  double elapsed = 0.0;
  for (const Segment &s : segments) {
    const std::size_t count = static_cast<std::size_t>(s.seconds * rate + 0.5);
    for (std::size_t i = 0; i < count && sample < out.samples.size(); ++i, ++sample) {
      const double x = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
      auto glide = [&](double a, double b) { return a + (b - a) * x; };
      now.f1 += (glide(s.start.f1, s.end.f1) - now.f1) * formant_speed;
      now.f2 += (glide(s.start.f2, s.end.f2) - now.f2) * formant_speed;
      now.f3 += (glide(s.start.f3, s.end.f3) - now.f3) * formant_speed;
      now.voicing += (s.start.voicing - now.voicing) * level_speed;
      now.frication += (s.start.frication - now.frication) * level_speed;
      now.aspiration += (s.start.aspiration - now.aspiration) * level_speed;
      now.noise_centre = s.start.noise_centre > 0 ? s.start.noise_centre : now.noise_centre;
      now.noise_width = s.start.noise_width > 0 ? s.start.noise_width : now.noise_width;

      // An announcer's pitch: falling gently over the phrase, with a little vibrato.
      const double t = elapsed + static_cast<double>(i) / rate;
      const double f0 = pitch * (1.08 - 0.16 * t / total) * (1.0 + 0.012 * std::sin(2.0 * SYNTH_PI * 5.5 * t));
      phase += f0 / rate;
      if (phase >= 1.0) phase -= 1.0;
      // Glottal flow (open 60 % of the cycle), differentiated for the radiation at the lips.
      const double flow =
          phase < 0.6 ? 0.5 * (1.0 - std::cos(SYNTH_PI * phase / 0.6)) * (phase < 0.45 ? 1.0 : (0.6 - phase) / 0.15)
                      : 0.0;
      const double source = (flow - previous_flow) * 12.0;
      previous_flow = flow;
      const double noise = random.Signed();
      const double excitation = source * now.voicing + noise * now.aspiration * 0.25;
      double voiced = r1.Run(excitation, now.f1, 70, rate);
      voiced = r2.Run(voiced, now.f2, 90, rate);
      voiced = r3.Run(voiced, now.f3, 150, rate);
      voiced = r4.Run(voiced, 3500, 250, rate);
      voiced = r5.Run(voiced, 4500, 300, rate);
      const double hiss =
          noise_band.Run(noise, now.noise_centre, now.noise_width, rate, true) * now.frication * kHiss_Level;
      // Lifting the highs (first difference) brings out the upper formants that carry the words.
      const double lifted = voiced - 0.85 * previous_voiced;
      previous_voiced = voiced;
      out.samples[sample] = static_cast<float>(lifted + hiss);
    }
    elapsed += s.seconds;
  }
  // The resonators' gain at 0 Hz is one, so take off the low rumble the pulse train leaves.
  Synth_Filter_Buffer(out, FILTER_HIGH, 120, 120, 0.7);
  Synth_Normalise(out, 0.9);
  return true;
}

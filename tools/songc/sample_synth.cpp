/*
 * Computes the samples of a song from named synths and their text parameters. synthesize() reads
 * the common parameters, runs one synth to get a waveform in floating point at any level, and
 * quantize() scales that to the wanted peak in signed bytes. The drums are plain functions that
 * share one signature and are faded out at the end; the tone is a class of its own because it can
 * also set loop points. Params is passed through all of them and collects both the problems and
 * the names asked for, so unknown parameters can be reported once the synth has run. Noise comes
 * from a seeded generator, so equal input gives equal noise.
 */
#include "tools/songc/sample_synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>

#include "tools/songc/notes.h"

namespace plovika::songc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmigaClock = 3579540.0;

// Typed access to a sample's parameters; remembers which were used so that a misspelt
// parameter is reported instead of silently ignored.
class Params {
 public:
  Params(const SampleDef& def, std::vector<Diagnostic>& problems)
      : def_(def), problems_(problems) {}

  double number(const std::string& key, double fallback, double lo, double hi) {
    std::vector<double> v = list(key, {fallback}, lo, hi);
    // A bad value makes list() report it and return the one-element fallback, so this test adds no
    // second message; it catches an empty value or several numbers.
    if (v.size() != 1) problem(key, "takes one number");
    return v.empty() ? fallback : v[0];
  }

  std::vector<double> list(const std::string& key, std::vector<double> fallback, double lo,
                           double hi) {
    const Param* p = find(key);
    if (!p) return fallback;
    std::vector<double> values;
    std::stringstream in(p->value);
    for (std::string w; in >> w;) {
      char* end = nullptr;
      double v = std::strtod(w.c_str(), &end);
      // Written as a negated range test so that "nan", which strtod accepts, is refused too: its
      // comparisons are all false.
      if (*end != '\0' || !(v >= lo && v <= hi)) {
        std::ostringstream range;
        range << lo << " to " << hi;
        problem(key, "value '" + w + "' is not a number from " + range.str());
        return fallback;
      }
      values.push_back(v);
    }
    return values;
  }

  std::string word(const std::string& key, const std::string& fallback,
                   const std::set<std::string>& allowed) {
    const Param* p = find(key);
    if (!p) return fallback;
    if (!allowed.count(p->value)) {
      std::string list;
      for (const std::string& a : allowed) list += " " + a;
      problem(key, "'" + p->value + "' is not one of:" + list);
      return fallback;
    }
    return p->value;
  }

  // Playback rate in Hz of the note the parameter names.
  double rate(const std::string& key, const std::string& fallback) {
    const Param* p = find(key);
    std::optional<int> note = parse_note(p ? p->value : fallback);
    if (!note) {
      problem(key, "unknown note '" + p->value + "'");
      note = parse_note(fallback);
    }
    // C-1 has period 856 and so plays at 3579540 / 856, about 4181.7 Hz. The fallback must be a
    // valid note, since its result is used without another test.
    return kAmigaClock / period_of_note(*note);
  }

  // To be called after the synth has read its parameters. A synth must ask for all of them before
  // any early return, or a correct one would be reported here as unknown.
  void report_unused() {
    for (const auto& [key, param] : def_.params) {
      if (!used_.count(key)) {
        problems_.push_back(
            {param.line, "synth " + def_.synth + " has no parameter '" + key + "'"});
      }
    }
  }

  void problem(const std::string& key, const std::string& message) {
    auto it = def_.params.find(key);
    int line = it != def_.params.end() ? it->second.line : def_.line;
    problems_.push_back({line, "parameter '" + key + "' " + message});
  }

 private:
  const Param* find(const std::string& key) {
    // Noted even when the parameter is absent, as only the names present in the definition are
    // compared later.
    used_.insert(key);
    auto it = def_.params.find(key);
    return it == def_.params.end() ? nullptr : &it->second;
  }

  const SampleDef& def_;
  std::vector<Diagnostic>& problems_;
  std::set<std::string> used_;
};

// xorshift32: the same noise on every machine.
class Noise {
 public:
  // A state of 0 would stay 0 through all the shifts, so seed 0 is replaced by another start
  // value.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state to the range from -1 up to just below 1; a state of 2^31 gives 0.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// State-variable filter in its trapezoidal form, stable for every centre below half the
// rate; the centre may move from sample to sample.
struct Svf {
  double s1 = 0, s2 = 0;
  // Returns {low, band, high} for input x at centre fc (fraction of the rate), damping k.
  std::array<double, 3> run(double x, double fc, double k) {
    // The tangent grows without bound towards half the rate, so the centre is held at 0.49.
    double g = std::tan(kPi * std::min(fc, 0.49));
    double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double v3 = x - s2;
    double v1 = a1 * s1 + a2 * v3;
    double v2 = s2 + a2 * s1 + a3 * v3;
    // s1 and s2 carry the filter from one call to the next, so each signal needs its own Svf and
    // one call per sample, in order.
    s1 = 2 * v1 - s1;
    s2 = 2 * v2 - s2;
    return {v2, v1, x - k * v1 - v2};
  }
};

double soft_clip(double x, double drive) {
  // Dividing by tanh(drive) keeps an input of 1 at 1 while raising what lies below: with drive 2,
  // 0.5 becomes about 0.79. Drive 0 would divide zero by zero, so it passes x unchanged.
  return drive > 0 ? std::tanh(drive * x) / std::tanh(drive) : x;
}

// Falls linearly to zero over the last part of a sample that does not loop.
void fade_end(std::vector<double>& x, double rate) {
  // At most a tenth of the sample or about 20 ms: 500 samples at 8000 Hz give min(50, 161) = 50.
  // The very last sample becomes 0, and with fewer than ten samples nothing is changed.
  size_t n = std::min<size_t>(x.size() / 10, static_cast<size_t>(0.02 * rate) + 1);
  for (size_t i = 0; i < n; ++i)
    x[x.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

struct Common {
  double rate;
  double peak;
  uint32_t seed;
};

Common read_common(Params& p) {
  return {p.rate("note", "C-2"), p.number("peak", 127, 1, 127),
          static_cast<uint32_t>(p.number("seed", 1, 0, 4294967295.0))};
}

std::vector<double> kick(Params& p, int length, const Common& c) {
  double start = p.number("pitch-start", 160, 10, 4000);
  double end = p.number("pitch-end", 45, 10, 4000);
  // Times are given in seconds and turned into samples here, so that t can be divided by them
  // directly.
  double fall = p.number("pitch-decay", 0.04, 0.0001, 10) * c.rate;
  double decay = p.number("decay", 0.3, 0.001, 10) * c.rate;
  double click = p.number("click", 0.3, 0, 4);
  double drive = p.number("drive", 0, 0, 20);
  Noise noise(c.seed);
  std::vector<double> x(length);
  double phase = 0;
  for (int t = 0; t < length; ++t) {
    // With the defaults the pitch starts at 160 Hz and is down to 45 + 115 / e, about 87 Hz, after
    // 0.04 seconds.
    double f = end + (start - end) * std::exp(-t / fall);
    double body = std::sin(phase) * std::exp(-t / decay);
    // The phase is summed step by step because the frequency moves; it advances after its use, so
    // the body starts at zero.
    phase += 2 * kPi * f / c.rate;
    x[t] = soft_clip(body + click * noise.next() * std::exp(-t / (0.003 * c.rate)), drive);
  }
  return x;
}

std::vector<double> snare(Params& p, int length, const Common& c) {
  double tone = p.number("tone", 185, 20, 4000);
  double tone_decay = p.number("tone-decay", 0.05, 0.001, 10) * c.rate;
  double noise_decay = p.number("noise-decay", 0.15, 0.001, 10) * c.rate;
  double highpass = p.number("highpass", 1200, 10, 20000) / c.rate;
  double tone_level = p.number("tone-level", 0.7, 0, 4);
  double noise_level = p.number("noise-level", 1.0, 0, 4);
  double drive = p.number("drive", 0, 0, 20);
  Noise noise(c.seed);
  Svf filter;
  std::vector<double> x(length);
  double phase = 0;
  for (int t = 0; t < length; ++t) {
    // The pitch starts at 1.6 times the tone, 296 Hz for the default 185, and settles within a few
    // hundredths of a second.
    double f = tone * (1 + 0.6 * std::exp(-t / (0.008 * c.rate)));
    phase += 2 * kPi * f / c.rate;
    // The phase is never wrapped to one turn: the second partial uses 1.6 times its value and
    // would jump at each wrap.
    double body = (std::sin(phase) + 0.5 * std::sin(1.6 * phase)) * std::exp(-t / tone_decay);
    double hiss = filter.run(noise.next(), highpass, 1.0)[2] * std::exp(-t / noise_decay);
    x[t] = soft_clip(tone_level * body + noise_level * hiss, drive);
  }
  return x;
}

std::vector<double> metal(Params& p, int length, const Common& c) {
  // The ratios of a classic analogue hi-hat's six square oscillators.
  constexpr double kRatios[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double pitch = p.number("pitch", 2, 0.1, 20);
  double noise_level = p.number("noise-level", 0.5, 0, 4);
  double highpass = p.number("highpass", 5000, 10, 20000) / c.rate;
  double attack = p.number("attack", 0.0005, 0, 10) * c.rate;
  double decay = p.number("decay", 0.05, 0.001, 20) * c.rate;
  Noise noise(c.seed);
  Svf first, second;
  std::vector<double> x(length);
  for (int t = 0; t < length; ++t) {
    double metal = 0;
    // Only the sign of each sine is kept, which makes six square waves; dividing their sum by 6
    // below keeps it within -1 to 1.
    for (double r : kRatios) metal += std::sin(2 * kPi * r * pitch * t / c.rate) > 0 ? 1 : -1;
    double in = metal / 6 + noise_level * noise.next();
    // Two high-pass stages in a row cut the lows more steeply than one; each needs its own filter
    // state.
    double high = second.run(first.run(in, highpass, 1.2)[2], highpass, 1.2)[2];
    // The rise ends at 1 where the decay begins, so there is no step between them; an attack of 0
    // skips the rise and the division by it.
    double level = (attack > 0 && t < attack) ? t / attack : std::exp(-(t - attack) / decay);
    x[t] = high * level;
  }
  return x;
}

std::vector<double> sweep(Params& p, int length, const Common& c) {
  double from = p.number("from", 200, 10, 20000) / c.rate;
  double to = p.number("to", 5000, 10, 20000) / c.rate;
  // This is the filter's damping: resonance 0.8 gives 0.4, and the limit of 0.98 keeps it above
  // zero.
  double q = 2 * (1 - p.number("resonance", 0.8, 0, 0.98));
  double swell = p.number("swell", 2, 0, 10);
  Noise noise(c.seed);
  Svf filter;
  std::vector<double> x(length);
  for (int t = 0; t < length; ++t) {
    double u = static_cast<double>(t) / length;
    // The centre moves by equal ratios in equal times: from 200 to 5000 Hz it passes 1000 Hz
    // halfway.
    double band = filter.run(noise.next(), from * std::pow(to / from, u), q)[1];
    x[t] = band * std::pow(u, swell);
  }
  return x;
}

struct Partial {
  double frequency;  // cycles per sample
  double phase;
};

// Amplitude and phase of harmonic h of each waveform.
std::pair<double, double> harmonic(const std::string& wave, int h, double width) {
  if (wave == "saw") return {1.0 / h, 0};
  if (wave == "square") return {h % 2 ? 1.0 / h : 0, 0};
  if (wave == "triangle") return {h % 2 ? ((h / 2) % 2 ? -1.0 : 1.0) / (h * h) : 0, 0};
  if (wave == "pulse") return {std::sin(kPi * h * width) / h, kPi / 2};
  return {h == 1 ? 1.0 : 0, 0};  // sine
}

class Tone {
 public:
  Tone(Params& p, const SampleDef& def, std::vector<Diagnostic>& problems)
      : p_(p), def_(def), problems_(problems) {
    cycle_ = static_cast<int>(p.number("cycle", 32, 2, 4096));
    loop_cycles_ = static_cast<int>(p.number("loop-cycles", 0, 0, 65534));
  }

  std::vector<double> make(int length, const Common& c, SampleData& out) {
    // One sample is one byte, so 4 loop cycles of 32 samples make a loop of 128 bytes; 0 means no
    // loop.
    int loop = cycle_ * loop_cycles_;
    std::string wave = p_.word("wave", "saw", {"saw", "square", "pulse", "triangle", "sine"});
    double width = p_.number("width", 0.25, 0.01, 0.5);
    int harmonics = static_cast<int>(p_.number("harmonics", cycle_ / 2 - 1, 1, 2048));
    std::vector<double> ratios = p_.list("ratios", {1}, 0.01, 64);
    int voices = static_cast<int>(p_.number("voices", 1, 1, 9));
    double detune = p_.number("detune", 0, 0, 1200);
    double attack = p_.number("attack", 0.005, 0, 10) * c.rate;
    double sustain = p_.number("sustain", 1, 0, 1);
    double bright = p_.number("bright", harmonics, 0.1, 2048);
    double bright_end = p_.number("bright-end", bright, 0.1, 2048);
    double drive = p_.number("drive", 0, 0, 20);
    if (loop % 2 || (loop > 0 && loop < 8)) {
      problems_.push_back({def_.line, "loop of " + std::to_string(loop) +
                                          " bytes; loops are whole words, at least 8 bytes"});
    }
    if (loop > length) {
      problems_.push_back({def_.line, "loop of " + std::to_string(loop) +
                                          " bytes does not fit in the sample's " +
                                          std::to_string(length)});
      // Going on would make `before` negative. All parameters have been read by now, so
      // report_unused() stays correct.
      return std::vector<double>(length, 0.0);
    }
    int before = length - loop;  // the part before the loop, where the sound evolves
    out.loop_start = loop > 0 ? before : 0;
    out.loop_length = loop;

    std::vector<Partial> partials = make_partials(ratios, voices, detune, loop, c.seed);
    std::vector<double> x(length);
    std::vector<double> gains(harmonics + 1);
    for (int t = 0; t < length; ++t) {
      // Envelope position over the part before the loop; constant from the loop on.
      double u = before > 0 ? std::min(1.0, static_cast<double>(t) / before) : 1.0;
      // Runs from 1 to 0, fast at first: halfway to the loop it is 0.25, so a cutoff going from 15
      // to 3 is then at 6.
      double fall = (1 - u) * (1 - u);
      double cutoff = bright_end + (bright - bright_end) * fall;
      for (int h = 1; h <= harmonics; ++h) {
        double r = h / cutoff;
        // A harmonic at the cutoff keeps about 0.71 of its strength, one at twice the cutoff about
        // 0.24.
        gains[h] = 1 / std::sqrt(1 + r * r * r * r);
      }
      double sum = 0;
      for (const Partial& part : partials) {
        // Harmonics are left out before they reach half the rate, where they would fold back as
        // wrong tones. With a cycle of 32 the 15th, at 0.469, is still played and the 16th is not.
        for (int h = 1; h <= harmonics && h * part.frequency < 0.48; ++h) {
          auto [amp, shift] = harmonic(wave, h, width);
          if (amp == 0) continue;
          sum += amp * gains[h] * std::sin(2 * kPi * h * (part.frequency * t + part.phase) + shift);
        }
      }
      double level = sustain + (1 - sustain) * fall;
      // The attack must not reach into the loop, or its rise would be heard again on each repeat.
      if (attack > 0 && t < attack && t < before) level *= t / attack;
      // The sum is averaged before clipping, so that drive does not bite harder just because there
      // are more voices or ratios.
      x[t] = soft_clip(sum / static_cast<double>(partials.size()), drive) * level;
    }
    // A looped sample must keep its level to the end, where it joins the loop's start.
    if (loop == 0) fade_end(x, c.rate);
    return x;
  }

 private:
  // Every partial and voice at a frequency of whole periods per loop, so the loop's end
  // meets its start exactly; each voice starts at a phase of its own.
  std::vector<Partial> make_partials(const std::vector<double>& ratios, int voices, double detune,
                                     int loop, uint32_t seed) {
    Noise noise(seed);
    std::vector<Partial> partials;
    for (double ratio : ratios) {
      for (int v = 0; v < voices; ++v) {
        // Spreads the voices evenly around the pitch: three voices with detune 20 lie at -10, 0
        // and +10 cents. A single voice stays at 0 and avoids the division by zero.
        double cents = voices > 1 ? detune * (static_cast<double>(v) / (voices - 1) - 0.5) : 0;
        double f = ratio * std::pow(2.0, cents / 1200) / cycle_;
        // For a loop of 128 and a cycle of 32, a ratio of 1.01 gives 4.04 periods, rounded to 4.
        // Small detunes vanish the same way in short loops. At least one period is kept, since a
        // frequency of 0 would not sound.
        if (loop > 0) f = std::max(1.0, std::round(f * loop)) / loop;
        partials.push_back({f, v == 0 ? 0 : (noise.next() + 1) / 2});
      }
    }
    return partials;
  }

  Params& p_;
  const SampleDef& def_;
  std::vector<Diagnostic>& problems_;
  int cycle_ = 32;
  int loop_cycles_ = 0;
};

SampleData quantize(const std::vector<double>& x, double peak, SampleData data) {
  double top = 0;
  for (double v : x) top = std::max(top, std::fabs(v));
  // Scales the loudest value to the peak, so synth levels matter only relative to each other: with
  // peak 127 and a loudest value of 0.5 the scale is 254, and -0.25 becomes -64. Silence gets
  // scale 0 instead of a division by zero.
  double scale = top > 0 ? peak / top : 0;
  data.bytes.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    data.bytes[i] = static_cast<int8_t>(std::clamp(std::lround(x[i] * scale), -128L, 127L));
  }
  return data;
}

using Drum = std::function<std::vector<double>(Params&, int, const Common&)>;

const std::map<std::string, Drum>& drums() {
  static const std::map<std::string, Drum> drums = {
      {"kick", kick}, {"snare", snare}, {"metal", metal}, {"sweep", sweep}};
  return drums;
}

}  // namespace

// The returned bytes number exactly `length`, except for an unknown synth, which returns no data.
// Problems are only added to the list, so the caller must look there before using the result.
SampleData synthesize(const SampleDef& def, int length, std::vector<Diagnostic>& problems) {
  Params p(def, problems);
  Common common = read_common(p);
  SampleData data;
  std::vector<double> x;
  if (def.synth == "tone") {
    x = Tone(p, def, problems).make(length, common, data);
  } else if (auto it = drums().find(def.synth); it != drums().end()) {
    x = it->second(p, length, common);
    fade_end(x, common.rate);
  } else {
    problems.push_back(
        {def.line, "unknown synth '" + def.synth + "' (kick, snare, metal, sweep or tone)"});
    // Leaves before report_unused(), which would otherwise complain about parameters of a synth
    // that is itself unknown.
    return data;
  }
  p.report_unused();
  return quantize(x, common.peak, data);
}

}  // namespace plovika::songc

/*
 * Builds a tracker module in memory from a parsed song, in two stages that each collect their
 * problems and throw them together. The first checks the cells against the song and plans how many
 * bytes each sample gets, growing the samples with fill until the module has the wanted size. The
 * second synthesises the samples at those lengths and checks the results. Only then are the bytes
 * appended strictly in file order: title, sample headers, order list, tag, patterns, sample data.
 * Nothing is patched afterwards, so every helper must write its field at its full width.
 */
#include "tools/songc/module_builder.h"

#include <algorithm>
#include <cstdio>

#include "formats/module_layout.h"
#include "tools/songc/notes.h"
#include "tools/songc/sample_synth.h"

namespace plovika::songc {
namespace {

// Effect 15 with parameter 20h reads "F20".
std::string hex3(const Cell& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%X%02X", c.effect, c.parameter);
  return text;
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string thousands(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Commas go in from the right, so an insertion never shifts a place still to come: 1234567
  // becomes 1234,567 and then 1,234,567.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return (n < 0 ? "-" : "") + digits;
}

// The problem with one cell's effect, or an empty text when it is fine.
std::string effect_problem(const Cell& c, int song_length) {
  int x = c.parameter >> 4, y = c.parameter & 15;
  std::string e = hex3(c);
  switch (c.effect) {
    case 0:
      // Notes count from 1, hence the minus one. F-3 is note 30: an offset of 6 gives 35 and
      // passes, 7 gives 36 and is refused. A cell without a note is not checked, as the cell alone
      // does not tell which note would sound.
      if (c.parameter && c.note && c.note - 1 + std::max(x, y) >= kTrackerNotes) {
        return "arpeggio " + e + " on " + note_name(c.note) + " reaches above B-3";
      }
      return {};
    case 5:
    case 6:
    case 10:
      if (x && y) return "volume slide " + e + " slides up and down at once; give x or y only";
      return {};
    case 8:
      return "effect 8 does nothing in this sound system (other players pan with it)";
    case 11:
      // Positions count from 0, so a song of 4 positions takes B00 to B03.
      if (c.parameter >= song_length) {
        return "position jump " + e + " goes beyond the song's " + std::to_string(song_length) +
               " positions";
      }
      return {};
    case 12:
      if (c.parameter > 64) return "volume " + e + " is above 64";
      return {};
    case 13:
      // The two hex digits are read as decimal ones: D63 means row 63, D64 is refused below, and
      // D3A already fails here.
      if (x > 9 || y > 9) return "pattern break " + e + " takes a decimal row number";
      if (10 * x + y > 63) return "pattern break " + e + " goes beyond row 63";
      return {};
    case 14:
      if (x == 0 || x == 8 || x == 15) return "effect " + e + " is not played by this sound system";
      return {};
    case 15:
      if (c.parameter == 0) return "F00 does nothing here and stops the song in other players";
      return {};
    default:
      return {};
  }
}

void check_cells(const Song& song, int pattern_count, std::vector<Diagnostic>& problems) {
  int song_length = static_cast<int>(song.order.size());
  for (int p = 0; p < pattern_count; ++p) {
    const Pattern& pattern = song.patterns[p];
    for (int r = 0; r < kRows; ++r) {
      for (int k = 0; k < kChannels; ++k) {
        const Cell& c = pattern.rows[r][k];
        // A cell without a line number of its own (0) is reported at the line of its pattern.
        int line = pattern.lines[r][k] ? pattern.lines[r][k] : pattern.line;
        std::string where = " (pattern " + two_digits(p) + " row " + two_digits(r) + " channel " +
                            std::to_string(k + 1) + ")";
        if (c.sample) {
          // Cells number samples from 1 and use 0 for none, while song.samples is indexed from 0.
          const SampleDef& s = song.samples[c.sample - 1];
          if (!s.defined) {
            problems.push_back(
                {line, "sample " + two_digits(c.sample) + " is not defined" + where});
          } else if (s.synth.empty()) {
            problems.push_back({line, "sample " + two_digits(c.sample) +
                                          " has no data; it is only a name" + where});
          }
        }
        std::string effect = effect_problem(c, song_length);
        if (!effect.empty()) problems.push_back({line, effect + where});
      }
    }
  }
}

bool has_data(const SampleDef& s) { return s.defined && !s.synth.empty(); }

// Sample lengths that make the module exactly song.size bytes: fixed samples keep their
// length, samples with fill share what is left by weight, in whole words.
std::array<int, kMaxSamples> plan_lengths(const Song& song, int pattern_count, int& filled,
                                          std::vector<Diagnostic>& problems) {
  std::array<int, kMaxSamples> lengths{};
  long total = kHeaderBytes + static_cast<long>(pattern_count) * kPatternBytes;
  int weights = 0;
  for (int i = 0; i < kMaxSamples; ++i) {
    const SampleDef& s = song.samples[i];
    if (!has_data(s)) continue;
    lengths[i] = s.length;
    // A sample with fill needs a length too: it is the least it gets, and the shares below are
    // added to it.
    if (lengths[i] == 0) {
      problems.push_back({s.line, "sample " + two_digits(i + 1) + " has a synth but no length"});
    }
    total += lengths[i];
    weights += s.fill;
  }
  filled = 0;
  // With no size asked for, the samples keep their own lengths and nothing counts as filled.
  if (!song.size) return lengths;
  long free_bytes = *song.size - total;
  if (free_bytes < 0) {
    problems.push_back({0, "the song needs " + thousands(total) + " bytes, " +
                               thousands(-free_bytes) + " more than the " + thousands(*song.size) +
                               " it must fit in; shorten samples or " + "use fewer patterns"});
    return lengths;
  }
  if (free_bytes % 2) {
    problems.push_back(
        {0, "size " + std::to_string(*song.size) + " is odd; samples only come in whole words"});
    return lengths;
  }
  long words = free_bytes / 2;
  // Shares by weight, then the words that rounding left to the first samples with room.
  for (int pass = 0; pass < 2 && words > 0; ++pass) {
    // `words` stays fixed during a pass as the base of the shares, while `left` counts down what
    // is still to give. With 500 words and fills 1 and 2, the first pass gives 500 * 1 / 3 = 166
    // and 333; the second gives the last word to the first sample, making 167. A sample at its
    // size limit takes less, and the second pass offers the rest to the others.
    long left = words;
    for (int i = 0; i < kMaxSamples && left > 0; ++i) {
      const SampleDef& s = song.samples[i];
      if (!has_data(s) || s.fill == 0) continue;
      long want = pass == 0 ? words * s.fill / weights : left;
      long room = (kMaxSampleBytes - lengths[i]) / 2;
      long take = std::min({want, room, left});
      lengths[i] += static_cast<int>(2 * take);
      left -= take;
    }
    words = left;
  }
  if (words > 0) {
    problems.push_back({0, thousands(2 * words) + " bytes are left over and no sample takes " +
                               "them; give a sample 'fill'"});
  }
  // What both passes gave out, in bytes; it is all of free_bytes unless words were left over.
  filled = static_cast<int>(free_bytes - 2 * words);
  return lengths;
}

void put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Writes exactly `size` bytes, cutting a longer text and padding a shorter one with zeros, so the
// fields behind it keep their offsets. A text that fills the field gets no closing zero.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

void put_sample_header(std::vector<uint8_t>& out, const SampleDef& s, const SampleData& d) {
  put_text(out, s.name, kSampleNameLength);
  // The length and loop fields count words, not bytes: 4000 bytes are written as 2000.
  put16(out, static_cast<int>(d.bytes.size() / 2));
  // The low four bits keep a negative finetune in two's complement, so -1 becomes 15.
  out.push_back(static_cast<uint8_t>(s.finetune & 15));
  out.push_back(static_cast<uint8_t>(s.volume));
  put16(out, d.loop_length ? d.loop_start / 2 : 0);
  put16(out, d.loop_length ? d.loop_length / 2 : 1);  // one word: the trackers' "no loop"
}

void put_pattern(std::vector<uint8_t>& out, const Pattern& p) {
  for (const auto& row : p.rows) {
    for (const Cell& c : row) {
      // Period 0 stands for a cell without a note; period_of_note() takes only 1 to 36.
      int period = c.note ? period_of_note(c.note) : 0;
      auto bytes = formats::encode_cell(
          {static_cast<uint16_t>(period), static_cast<uint8_t>(c.sample),
           static_cast<uint8_t>(c.effect), static_cast<uint8_t>(c.parameter)});
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
  }
}

void check_sample(int number, const SampleDef& s, const SampleData& d,
                  std::vector<Diagnostic>& problems) {
  std::string name = "sample " + two_digits(number);
  if (d.bytes.size() > kMaxSampleBytes) {
    problems.push_back({s.line, name + " is " + thousands(static_cast<long>(d.bytes.size())) +
                                    " bytes, more than " + thousands(kMaxSampleBytes)});
  }
  if (d.loop_length && d.loop_start + d.loop_length > static_cast<int>(d.bytes.size())) {
    problems.push_back({s.line, name + "'s loop reaches beyond its end"});
  }
}

}  // namespace

BuiltModule build_module(const Song& song) {
  std::vector<Diagnostic> problems;
  BuiltModule built;
  if (song.order.empty()) throw SongError(song.file, {{0, "the song has no order list"}});
  // The highest pattern number plus one, not the number of different patterns: the order 0, 2, 2
  // gives 3, and pattern 1 is checked and written although it is never played. song.patterns must
  // hold every pattern the order list names, since it is indexed by these numbers.
  int pattern_count = *std::max_element(song.order.begin(), song.order.end()) + 1;
  for (size_t p = pattern_count; p < song.patterns.size(); ++p) {
    problems.push_back({song.patterns[p].line,
                        "pattern " + two_digits(static_cast<int>(p)) +
                            " is never played; a module holds the patterns up to the highest one "
                            "in the order list"});
  }
  check_cells(song, pattern_count, problems);
  built.sample_lengths = plan_lengths(song, pattern_count, built.filled, problems);
  // Synthesis works from the planned lengths, so it starts only when the plan and the cells have
  // no problem.
  if (!problems.empty()) throw SongError(song.file, problems);

  std::array<SampleData, kMaxSamples> data;
  for (int i = 0; i < kMaxSamples; ++i) {
    if (!has_data(song.samples[i])) continue;
    data[i] = synthesize(song.samples[i], built.sample_lengths[i], problems);
    check_sample(i + 1, song.samples[i], data[i], problems);
  }
  if (!problems.empty()) throw SongError(song.file, problems);

  std::vector<uint8_t>& out = built.bytes;
  put_text(out, song.title, kTitleLength);
  // Unused slots get a header as well, with length 0, because the order list must follow at a
  // fixed offset.
  for (int i = 0; i < kMaxSamples; ++i) put_sample_header(out, song.samples[i], data[i]);
  out.push_back(static_cast<uint8_t>(song.order.size()));
  out.push_back(127);  // what ProTracker writes here; players restart at position 0
  for (int i = 0; i < kMaxOrders; ++i) {
    out.push_back(
        static_cast<uint8_t>(i < static_cast<int>(song.order.size()) ? song.order[i] : 0));
  }
  put_text(out, formats::kFourChannelTag, formats::kTagBytes);
  for (int p = 0; p < pattern_count; ++p) put_pattern(out, song.patterns[p]);
  // This must be the slot order of the headers: nothing marks where a sample starts, so its place
  // follows from the lengths before it.
  for (const SampleData& d : data) out.insert(out.end(), d.bytes.begin(), d.bytes.end());
  built.patterns = pattern_count;
  return built;
}

}  // namespace plovika::songc

/*
 * Turns the song's text into a Song in one pass: parse_song cuts the text at newlines and hands
 * each line to a Parser, which splits it into tokens and treats it according to the block that is
 * open. Problems go into a shared list instead of stopping the pass, so one run can report many of
 * them. Patterns can copy only from patterns defined above them, as no line is read twice. finish
 * has to come last: it checks the song as a whole, then throws if the list holds anything or moves
 * the Song out of the parser.
 */
#include "tools/songc/song_parser.h"

#include <charconv>
#include <sstream>

#include "tools/songc/notes.h"

namespace plovika::songc {
namespace {

// The quotes are dropped from the text, so this flag is what tells a quoted name from a bare word.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into blank-separated words and "quoted strings"; a '#' outside quotes ends it.
std::vector<Token> tokenize(std::string_view line, std::vector<Diagnostic>& problems, int number) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      // The '#' counts only at the start or after a blank, so that the note C#2 stays one word.
      break;
    } else if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        // The rest of the line is given up, but the tokens found before the quote are still
        // returned and handled.
        problems.push_back({number, "text without its closing quote"});
        break;
      }
      tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
    } else {
      size_t end = line.find_first_of(" \t\r\"", i);
      if (end == std::string_view::npos) end = line.size();
      tokens.push_back({std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return tokens;
}

// The whole text has to be the number: "12x", "+5", an empty text and a value too large for int
// all give nullopt. Leading zeros are fine, so "08" is 8 in base 10.
std::optional<int> parse_int(std::string_view text, int base = 10) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Follows the same '#' rule as tokenize but keeps the line's text as it is, for rows that are
// split at '|' instead of at blanks.
std::string strip_comment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    bool comment = line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t');
    if (comment && !quoted) return std::string(line.substr(0, i));
  }
  return std::string(line);
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Holds the state between lines: the open block, what it fills, and the song and problems so far.
// The block methods rely on start_sample or start_pattern having set sample_ or pattern_ first.
class Parser {
 public:
  explicit Parser(const std::string& file) { song_.file = file; }

  // Blank and comment lines stop at the empty check, so the handlers can read t[0] without a test.
  void line(std::string_view raw, int number) {
    line_ = number;
    std::vector<Token> t = tokenize(raw, problems_, number);
    if (t.empty()) return;
    if (block_ == Block::kSample) return sample_line(t);
    if (block_ == Block::kPattern) return pattern_line(raw, t);
    top_line(t);
  }

  Song finish() {
    if (block_ != Block::kNone) problem(block_line_, "block without its 'end'");
    // The whole-song checks run only on a source without problems; otherwise a pattern rejected
    // earlier would be reported again as missing.
    if (problems_.empty()) validate();
    if (!problems_.empty()) throw SongError(song_.file, problems_);
    return std::move(song_);
  }

 private:
  enum class Block { kNone, kSample, kPattern };

  void problem(int line, std::string message) { problems_.push_back({line, std::move(message)}); }
  void problem(std::string message) { problem(line_, std::move(message)); }

  // A number within [lo, hi], or a problem naming what it is.
  std::optional<int> number(const std::string& text, int lo, int hi, const char* what) {
    std::optional<int> v = parse_int(text);
    if (!v || *v < lo || *v > hi) {
      problem(std::string(what) + " '" + text + "' is not a number from " + std::to_string(lo) +
              " to " + std::to_string(hi));
      return std::nullopt;
    }
    return v;
  }

  void top_line(const std::vector<Token>& t) {
    const std::string& word = t[0].text;
    if (word == "title") {
      if (t.size() != 2 || !t[1].quoted) return problem("title needs one \"quoted\" text");
      if (t[1].text.size() > kTitleLength) {
        return problem("title is longer than " + std::to_string(kTitleLength) + " characters");
      }
      song_.title = t[1].text;
    } else if (word == "size") {
      if (t.size() != 2) return problem("size needs one number");
      if (auto v = number(t[1].text, kHeaderBytes, 16 << 20, "size")) song_.size = *v;
    } else if (word == "sample" || word == "text") {
      start_sample(t, word == "text");
    } else if (word == "pattern") {
      start_pattern(t);
    } else if (word == "order") {
      for (size_t i = 1; i < t.size(); ++i) {
        if (auto v = number(t[i].text, 0, kMaxPatterns - 1, "pattern number")) {
          // order and order_lines grow together, so validate can use one index for both to find
          // the line of a bad position.
          song_.order.push_back(*v);
          song_.order_lines.push_back(line_);
        }
      }
    } else {
      problem("unknown word '" + word + "'");
    }
  }

  void start_sample(const std::vector<Token>& t, bool name_only) {
    if (t.size() != 3 || !t[2].quoted) {
      return problem(t[0].text + " needs a number and a \"quoted\" name");
    }
    std::optional<int> n = number(t[1].text, 1, kMaxSamples, "sample number");
    if (!n) return;
    SampleDef& s = song_.samples[*n - 1];
    if (s.defined) return problem("sample " + t[1].text + " is defined twice");
    if (t[2].text.size() > kSampleNameLength) {
      // Does not return: the block still opens, so the lines up to its 'end' are read as sample
      // lines.
      problem("sample name is longer than " + std::to_string(kSampleNameLength) + " characters");
    }
    s.defined = true;
    s.line = line_;
    s.name = t[2].text;
    if (!name_only) {
      sample_ = &s;
      block_ = Block::kSample;
      block_line_ = line_;
    }
  }

  void sample_line(const std::vector<Token>& t) {
    const std::string& key = t[0].text;
    if (key == "end") {
      block_ = Block::kNone;
      return;
    }
    if (t.size() < 2) return problem("'" + key + "' needs a value");
    SampleDef& s = *sample_;
    if (key == "volume") {
      if (auto v = number(t[1].text, 0, 64, "volume")) s.volume = *v;
    } else if (key == "finetune") {
      if (auto v = number(t[1].text, -8, 7, "finetune")) s.finetune = *v;
    } else if (key == "synth") {
      s.synth = t[1].text;
    } else if (key == "length") {
      if (auto v = number(t[1].text, 0, kMaxSampleBytes, "length")) {
        // An odd length is still stored, but the recorded problem makes finish throw, so it never
        // reaches a caller.
        if (*v % 2) problem("length " + t[1].text + " is odd; samples are whole 16-bit words");
        s.length = *v;
      }
    } else if (key == "fill") {
      if (auto v = number(t[1].text, 0, 1000, "fill")) s.fill = *v;
    } else {
      // The remaining words are joined with single blanks, so "ratios 1 1.5 2" is stored under
      // ratios as "1 1.5 2". Keys are not checked against the synth here.
      std::string value = t[1].text;
      for (size_t i = 2; i < t.size(); ++i) value += " " + t[i].text;
      if (s.params.count(key)) problem("parameter '" + key + "' is given twice");
      s.params[key] = {value, line_};
    }
  }

  void start_pattern(const std::vector<Token>& t) {
    if (t.size() < 2) return problem("pattern needs a number");
    std::optional<int> n = number(t[1].text, 0, kMaxPatterns - 1, "pattern number");
    if (!n) return;
    // Patterns may come in any order: if 05 is the first, the list grows to six entries and 00 to
    // 04 stay undefined until their blocks come. The reference below is taken after the resize,
    // which may move the elements.
    if (song_.patterns.size() <= static_cast<size_t>(*n)) song_.patterns.resize(*n + 1);
    Pattern& p = song_.patterns[*n];
    if (p.defined) return problem("pattern " + t[1].text + " is defined twice");
    size_t i = 2;
    std::string description;
    if (i < t.size() && t[i].quoted) description = t[i++].text;
    std::optional<int> base;
    if (i + 1 < t.size() && t[i].text == "like") {
      base = earlier_pattern(t[i + 1].text);
      if (!base) return;
      i += 2;
    }
    if (i != t.size()) return problem("pattern line has extra words after its number");
    // Copies the cells and their source lines, so a copied cell still points to the line it was
    // written on. The three fields set next must follow, or the pattern would keep the other's
    // line and description.
    if (base) p = song_.patterns[*base];
    p.defined = true;
    p.line = line_;
    p.description = description;
    pattern_ = *n;
    next_row_ = 0;
    block_ = Block::kPattern;
    block_line_ = line_;
  }

  // Accepts a pattern whose block has been opened above, except the one being filled now, so a
  // channel cannot be copied from its own pattern.
  std::optional<int> earlier_pattern(const std::string& text) {
    std::optional<int> n = number(text, 0, kMaxPatterns - 1, "pattern number");
    if (!n) return std::nullopt;
    if (static_cast<size_t>(*n) >= song_.patterns.size() || !song_.patterns[*n].defined ||
        *n == pattern_no_open()) {
      problem("pattern " + text + " is not defined before this line");
      return std::nullopt;
    }
    return n;
  }
  // Outside a pattern block this gives -1, which equals no pattern number, so pattern_ left over
  // from the last block rules nothing out.
  int pattern_no_open() const { return block_ == Block::kPattern ? pattern_ : -1; }

  void pattern_line(std::string_view raw, const std::vector<Token>& t) {
    if (t[0].text == "end") {
      block_ = Block::kNone;
      return;
    }
    if (t[0].text == "channel") return copy_channel(t);
    // The raw line is used because '|' needs no blanks around it: in "...|C-2" the tokens would
    // run two cells together.
    row_line(strip_comment(raw));
  }

  void copy_channel(const std::vector<Token>& t) {
    if (t.size() != 4 || t[2].text != "from") return problem("write: channel K from NN");
    std::optional<int> k = number(t[1].text, 1, kChannels, "channel");
    std::optional<int> from = earlier_pattern(t[3].text);
    // Tested only after both words are read, so a bad channel and a bad pattern are reported
    // together.
    if (!k || !from) return;
    Pattern& p = song_.patterns[pattern_];
    const Pattern& src = song_.patterns[*from];
    // Replaces the whole column, including rows written earlier in this block; rows that follow
    // can change it again. Channel 2 is index 1.
    for (int r = 0; r < kRows; ++r) {
      p.rows[r][*k - 1] = src.rows[r][*k - 1];
      p.lines[r][*k - 1] = src.lines[r][*k - 1];
    }
  }

  void row_line(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string f; std::getline(in, f, '|');) fields.push_back(trim(f));
    if (fields.size() != kChannels + 1) {
      return problem("a row is its number and " + std::to_string(kChannels) +
                     " cells separated by '|'");
    }
    std::optional<int> row = number(fields[0], 0, kRows - 1, "row");
    if (!row) return;
    // Rows have to rise but may skip: after row 04 the next may be 08, and rows 05 to 07 keep what
    // the pattern held. A repeated row is refused too.
    if (*row < next_row_) return problem("row " + fields[0] + " is out of order");
    next_row_ = *row + 1;
    Pattern& p = song_.patterns[pattern_];
    for (int k = 0; k < kChannels; ++k) {
      // Unlike "=", a cell of "... .. ..." is stored, and so clears what a copy put there.
      if (fields[k + 1] == "=") continue;
      if (std::optional<Cell> cell = parse_cell(fields[k + 1])) {
        p.rows[*row][k] = *cell;
        p.lines[*row][k] = line_;
      }
    }
  }

  // Checks all three parts before giving up, so one bad cell can yield three problems. A part that
  // stands for none leaves its field at 0.
  std::optional<Cell> parse_cell(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string w; in >> w;) parts.push_back(w);
    if (parts.size() != 3) {
      problem("cell '" + text + "' is not 'note sample effect' (e.g. C-2 01 A04 or ... .. ...)");
      return std::nullopt;
    }
    Cell cell;
    bool ok = true;
    if (parts[0] != "..." && parts[0] != "---") {
      std::optional<int> note = parse_note(parts[0]);
      if (!note) {
        problem("unknown note '" + parts[0] + "' (notes run from C-1 to B-3)");
        ok = false;
      } else {
        cell.note = *note;
      }
    }
    if (parts[1] != ".." && parts[1] != "00") {
      std::optional<int> s = parts[1].size() == 2 ? parse_int(parts[1]) : std::nullopt;
      if (!s || *s < 1 || *s > kMaxSamples) {
        problem("sample '" + parts[1] + "' is not 01 to 31");
        ok = false;
      } else {
        cell.sample = *s;
      }
    }
    if (parts[2] != "...") {
      std::optional<int> e = parts[2].size() == 3 ? parse_int(parts[2], 16) : std::nullopt;
      if (!e) {
        problem("effect '" + parts[2] + "' is not three hexadecimal digits");
        ok = false;
      } else {
        // The first hex digit is the effect and the other two its parameter: A04 gives effect 10
        // and parameter 4, and 037 gives effect 0 and parameter 55.
        cell.effect = *e >> 8;
        cell.parameter = *e & 0xFF;
      }
    }
    if (!ok) return std::nullopt;
    return cell;
  }

  // Whole-song checks that need every block read.
  void validate() {
    if (song_.order.empty()) problem(0, "the song has no order list");
    if (song_.order.size() > kMaxOrders) {
      // Index 128 is the 129th position, the first one too many, so the message points to the line
      // that goes over the limit.
      problem(song_.order_lines[kMaxOrders], "more than 128 order positions");
    }
    for (size_t i = 0; i < song_.order.size(); ++i) {
      int p = song_.order[i];
      if (static_cast<size_t>(p) >= song_.patterns.size() || !song_.patterns[p].defined) {
        problem(song_.order_lines[i],
                "order plays pattern " + std::to_string(p) + ", which is not defined");
      }
    }
    for (size_t p = 0; p < song_.patterns.size(); ++p) {
      if (!song_.patterns[p].defined) {
        problem(0, "pattern " + std::to_string(p) +
                       " is missing; patterns are numbered from 00 without gaps");
      }
    }
  }

  Song song_;
  std::vector<Diagnostic> problems_;
  Block block_ = Block::kNone;
  int block_line_ = 0;
  int line_ = 0;
  // Points into the fixed samples array of song_, so it stays valid while other samples are read;
  // patterns are held by index because their vector can move.
  SampleDef* sample_ = nullptr;
  int pattern_ = 0;
  // The lowest row number still allowed in the open pattern; start_pattern sets it back to 0.
  int next_row_ = 0;
};

}  // namespace

// The base class is built first, so the message is put together from problems before the list is
// moved into problems_. Each problem gives one line such as "file:12: message", without the number
// when it is 0.
SongError::SongError(const std::string& file, std::vector<Diagnostic> problems)
    : std::runtime_error([&] {
        std::string text;
        for (const Diagnostic& d : problems) {
          text += file;
          if (d.line) text += ":" + std::to_string(d.line);
          text += ": " + d.message + "\n";
        }
        return text;
      }()),
      problems_(std::move(problems)) {}

Song parse_song(std::string_view text, const std::string& file_name) {
  Parser parser(file_name);
  int number = 0;
  size_t start = 0;
  // With <=, an empty text or one ending in a newline gives a last empty line, which the parser
  // skips. At the end of the text start becomes size + 1 and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    parser.line(text.substr(start, end - start), ++number);
    start = end + 1;
  }
  return parser.finish();
}

}  // namespace plovika::songc

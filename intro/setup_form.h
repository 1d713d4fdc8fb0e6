// The set-up form's behaviour as pure logic: fed the bytes that the DOS key input returns, it
// moves between fields and options, commits values on Enter, runs the rate entry and draws
// all of it on a plain page of 80 x 50 text cells. The machine-facing part is setup_screen.
#pragma once

#include <cstdint>
#include <span>

#include "intro/rate_entry.h"
#include "intro/setup_cells.h"
#include "intro/setup_preset.h"
#include "intro/sound_config.h"

namespace plovika::intro {

class SetupForm {
 public:
  // `cells` already holds the form image. Presets `config` from `env`, shows it and
  // highlights the first field.
  SetupForm(std::span<uint8_t> cells, const SetupEnvironment& env, const SoundConfig& config);

  // One byte as the key input gives it (an extended key comes as 0, then its scan code).
  void key(uint8_t byte);

  bool done() const { return done_; }
  bool cancelled() const { return done_ && field_ == kFieldCancel; }
  uint8_t field() const { return field_; }
  uint8_t option() const { return option_; }
  bool in_rate_entry() const { return stage_ == Stage::kRateEntry; }
  const SoundConfig& config() const { return config_; }
  const FormCells& cells() const { return cells_; }

 private:
  enum class Stage : uint8_t { kFirstByte, kExtendedByte, kRateEntry };

  void act(uint8_t key, bool extended);
  void extended_key(uint8_t scan);
  void ordinary_key(uint8_t key);
  void move_option(int by);
  void step_back();
  void step_forward();
  void enter();
  void rate_key(uint8_t key);
  void end_of_key();

  void show_highlight();
  void hide_highlight();
  void set_bar(uint8_t background);

  void show_configuration(bool clear);
  void show_irq(bool clear);
  void show_dma(bool clear);
  void show_port(bool clear);
  void show_rate(bool clear);
  void clear_value(uint8_t row, int count);
  void write_value(uint8_t row, int col, const std::string& text, bool dash);

  FormCells cells_;
  SetupEnvironment env_;
  SoundConfig config_;
  RateEntry rate_entry_;
  Stage stage_ = Stage::kFirstByte;
  uint8_t field_ = kFieldCard;
  uint8_t option_ = 1;
  bool done_ = false;
};

// The option count of field 1 to 4, 0 for the others.
int option_count(uint8_t field);

}  // namespace plovika::intro

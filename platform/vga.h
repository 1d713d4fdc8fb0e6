// The VGA: DAC, input status, attribute controller, CRTC display start and preset row scan,
// mode 13h and the text modes (80 x 25 with the 8 x 16 font, 80 x 50 with the 8 x 8 font),
// with the video BIOS services that program them.
//
// Memory is the machine's own: the frame buffer at A0000h, text cells (character, attribute)
// at B8000h. Programs write it directly; the VGA only reads it when a picture is rendered.
//
// Timing: every mode runs 449 lines per frame at about 31.47 kHz, so 70.09 frames per second.
// Lines 0-399 are shown, 400-448 are blanked (input status bit 0), 412-413 are the vertical
// retrace (bit 3). Horizontal blanking is not modelled: bit 0 changes only at those line
// boundaries, so a polling loop on 3DAh can skip straight to its next change.
//
// Latching: the display start is taken at the start of the retrace, the preset row scan when
// the next frame begins (line 0), as the row counter is loaded then. A program that writes the
// start, waits for the retrace and then writes the preset row scan gets both in the same frame.
// At each retrace start the host is handed the frame that has just been shown, rendered from
// its latched start and preset row scan, with memory and colours as they are now.
#pragma once

#include <array>
#include <cstdint>

#include "platform/colour.h"
#include "platform/picture.h"
#include "platform/scheduler.h"
#include "platform/time.h"

namespace plovika {

class Machine;

struct TextCell {
  uint8_t ch = 0x20;
  uint8_t attr = 0x07;
};

struct CursorPos {
  uint8_t row = 0;
  uint8_t col = 0;
};

class Vga {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "VGA";
  static constexpr uint32_t kFrameBuffer = 0xA0000;
  static constexpr uint32_t kFrameBufferSize = 0x10000;
  static constexpr uint32_t kTextMemory = 0xB8000;
  static constexpr uint32_t kTextMemorySize = 0x8000;  // 16,384 cells; rows wrap through it
  static constexpr int kTextColumns = 80;
  static constexpr int kFrameLines = 449;
  static constexpr int kDisplayLines = 400;
  static constexpr int kRetraceFirstLine = 412;
  static constexpr int kRetraceEndLine = 414;  // first line after the retrace
  static constexpr uint8_t kStatusDisplayOff = 0x01;
  static constexpr uint8_t kStatusRetrace = 0x08;

  explicit Vga(Machine& m);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // --- video BIOS (int 10h) ---
  // AH=00h: 03h (80 x 25 text) or 13h (320 x 200 x 256); other modes are ignored.
  void set_mode(uint8_t mode);
  // AX=1112h: the 8 x 8 font, 50 rows.
  void load_font_8x8();
  // AX=1110h: `count` characters from `first`, `height` bitmap rows each (top row first, bit 7
  // the leftmost dot), then the text rows follow the new character height. Heights outside
  // 1..32 are refused.
  void load_user_chars(const uint8_t* rows, uint8_t height, uint8_t first, uint16_t count);
  // AX=1003h: BL=1 attribute bit 7 blinks the foreground, BL=0 it selects bright backgrounds.
  void set_blinking(bool on);
  // AH=02h / 03h. Only page 0 is ever shown; other pages keep their positions in the BIOS data.
  void set_cursor(uint8_t page, uint8_t row, uint8_t col);
  CursorPos cursor(uint8_t page = 0) const;
  // AH=0Eh: writes at the cursor of page 0 keeping the cell's attribute; CR, LF, BS, BEL;
  // scrolls the page up at the bottom. Does nothing in mode 13h.
  void teletype(uint8_t c);

  // --- what hosts and tests read ---
  uint8_t mode() const { return mode_; }
  bool text_mode() const { return mode_ != 0x13; }
  // Retraces since power-on; the first is number 1.
  uint64_t retrace_count() const { return retraces_; }
  int text_rows() const;  // 25 or 50
  // The cell at (row, col) of the screen as the display start shows it now.
  TextCell text_cell(int row, int col) const;
  // Text colour 0-15 (attribute nibble) as the attribute controller and the DAC show it now.
  Rgb text_colour(int colour) const;
  bool blinking() const;
  // DAC entry as 6-bit components, and as 8-bit colour.
  std::array<uint8_t, 3> dac(uint8_t index) const { return dac_[index]; }
  static uint8_t scale6_to_8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }
  uint16_t display_start() const;
  uint8_t preset_row_scan() const { return crtc_[0x08] & 0x1F; }

  // The frame shown last (see the top of this file): 320 x 200 in mode 13h, 720 x 400 in text.
  void render(Picture& out) const;
  // The same from the registers as they are now, as if a frame began this moment.
  void render_current(Picture& out) const;

 private:
  struct Shown {
    uint16_t start = 0;
    uint8_t preset = 0;
    uint64_t retrace = 0;  // blink phases count from here
  };

  // ports
  uint8_t in_port(uint16_t port);
  void out_port(uint16_t port, uint8_t value);
  uint8_t read_status();
  Time status_stable_until() const;
  // Works out the status and the moment it next changes, when that moment has come.
  void follow_status() const;
  void write_attribute(uint8_t value);
  void write_dac(uint8_t value);
  uint8_t read_dac();

  // timing
  void rebase_timing();
  uint64_t line_now() const;  // lines since the timing origin, counting the one in progress
  void arm_frame_events();
  void on_retrace_start();
  void on_frame_start();

  // BIOS helpers
  void load_registers(uint8_t mode);
  void load_default_dac(uint8_t mode);
  void load_font(const uint8_t* rows, uint8_t height, uint8_t first, uint16_t count);
  void activate_cell_height(uint8_t height);
  void put_cursor_location();
  void scroll_up(uint8_t attr);
  uint8_t* text_cell_memory(int cell) const;

  // rendering
  void render_shown(const Shown& s, Picture& out) const;
  void render_graphics(const Shown& s, Picture& out) const;
  void render_text(const Shown& s, Picture& out) const;
  uint8_t dac_index_of(int colour) const;
  Rgb dac_rgb(uint8_t index) const;

  Machine& m_;
  uint8_t mode_ = 0x03;

  std::array<std::array<uint8_t, 3>, 256> dac_{};
  uint8_t dac_write_index_ = 0;
  uint8_t dac_read_index_ = 0;
  uint8_t dac_component_ = 0;
  bool dac_reading_ = false;
  uint8_t pel_mask_ = 0xFF;

  std::array<uint8_t, 32> crtc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 32> attribute_{};
  uint8_t attribute_index_ = 0;
  bool attribute_data_next_ = false;  // the 3C0h flip-flop

  std::array<std::array<uint8_t, 32>, 256> font_{};  // character generator, 32 rows a code

  RateClock lines_;
  // The status as last worked out, and the moment it next changes: the port is polled again
  // and again, and finding the line takes divisions.
  mutable uint8_t status_ = 0;
  mutable Time status_until_ = 0;
  uint64_t frame_ = 0;  // frames since the timing origin
  uint64_t retraces_ = 0;
  uint16_t latched_start_ = 0;
  Shown shown_;
  Picture handed_;  // lent to the host at each retrace that it wants a picture of
  Event retrace_event_;
  Event frame_event_;
};

}  // namespace plovika

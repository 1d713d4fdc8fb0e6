// The VGA's ports and its frame timing. The BIOS services are in vga_bios.cpp, the pictures in
// vga_render.cpp.
#include "platform/vga.h"

#include "platform/machine.h"

namespace plovika {

namespace {
// Dot clocks and dots per line: 25.175 MHz x 800 in mode 13h, 28.322 MHz x 900 (9-dot cells)
// in text, both about 31.47 kHz per line.
constexpr uint64_t kGraphicsDotClock = 25'175'000;
constexpr uint64_t kGraphicsLineDots = 800;
constexpr uint64_t kTextDotClock = 28'322'000;
constexpr uint64_t kTextLineDots = 900;

constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint8_t kCrtcStartLow = 0x0D;
constexpr uint8_t kCrtcPresetRowScan = 0x08;
}  // namespace

Vga::Vga(Machine& m)
    : m_(m),
      retrace_event_([this] { on_retrace_start(); }),
      frame_event_([this] { on_frame_start(); }) {
  PortHandler h;
  h.ctx = this;
  h.in = [](void* vga, uint16_t port) { return static_cast<Vga*>(vga)->in_port(port); };
  h.out = [](void* vga, uint16_t port, uint8_t v) { static_cast<Vga*>(vga)->out_port(port, v); };
  h.stable_until = [](void* vga, uint16_t port) {
    Vga& v = *static_cast<Vga*>(vga);
    return port == 0x3DA ? v.status_stable_until() : v.m_.now();
  };
  m_.bus().map(kName, 0x3C0, 0x3DA, h);
  set_mode(0x03);  // the BIOS starts in colour text
}

// --- ports ---

uint8_t Vga::in_port(uint16_t port) {
  // clang-format off
  switch (port) {
    case 0x3C0: return attribute_index_;
    case 0x3C1: return attribute_[attribute_index_ & 0x1F];
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: return read_dac();
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_[crtc_index_ & 0x1F];
    case 0x3DA: return read_status();
    default: return 0xFF;
  }
  // clang-format on
}

void Vga::out_port(uint16_t port, uint8_t value) {
  // clang-format off
  switch (port) {
    case 0x3C0: write_attribute(value); break;
    case 0x3C6: pel_mask_ = value; break;
    case 0x3C7:
      dac_read_index_ = value;
      dac_component_ = 0;
      dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      dac_reading_ = false;
      break;
    case 0x3C9: write_dac(value); break;
    case 0x3D4: crtc_index_ = value; break;
    case 0x3D5: crtc_[crtc_index_ & 0x1F] = value; break;
    default: break;
  }
  // clang-format on
}

// 3C0h takes an index and a value in turn; reading 3DAh sets it back to the index.
void Vga::write_attribute(uint8_t value) {
  if (attribute_data_next_) {
    attribute_[attribute_index_ & 0x1F] = value;
  } else {
    attribute_index_ = value;
  }
  attribute_data_next_ = !attribute_data_next_;
}

// The DAC keeps 6 bits per component; the index moves on after blue.
void Vga::write_dac(uint8_t value) {
  dac_[dac_write_index_][dac_component_] = value & 0x3F;
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_write_index_;
  }
}

uint8_t Vga::read_dac() {
  uint8_t v = dac_[dac_read_index_][dac_component_];
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_read_index_;
  }
  return v;
}

uint16_t Vga::display_start() const {
  return static_cast<uint16_t>(crtc_[kCrtcStartHigh] << 8 | crtc_[kCrtcStartLow]);
}

// --- timing ---

uint64_t Vga::line_now() const { return lines_.count_through(m_.now()) - 1; }

uint8_t Vga::read_status() {
  attribute_data_next_ = false;
  follow_status();
  return status_;
}

Time Vga::status_stable_until() const {
  follow_status();
  return status_until_;
}

// The status changes at lines 400, 412, 414 and at the top of the next frame.
void Vga::follow_status() const {
  if (m_.now() < status_until_) return;
  uint64_t line = line_now();
  uint64_t top = line - line % kFrameLines;
  auto in_frame = static_cast<int>(line - top);
  int next = in_frame < kDisplayLines       ? kDisplayLines
             : in_frame < kRetraceFirstLine ? kRetraceFirstLine
             : in_frame < kRetraceEndLine   ? kRetraceEndLine
                                            : kFrameLines;
  uint8_t v = 0;
  if (in_frame >= kDisplayLines) v |= kStatusDisplayOff;
  if (in_frame >= kRetraceFirstLine && in_frame < kRetraceEndLine) v |= kStatusRetrace;
  status_ = v;
  status_until_ = lines_.at(top + static_cast<uint64_t>(next));
}

// A mode set starts a new frame at once, at the new mode's line rate.
void Vga::rebase_timing() {
  bool graphics = mode_ == 0x13;
  lines_ = RateClock(graphics ? kGraphicsDotClock : kTextDotClock,
                     graphics ? kGraphicsLineDots : kTextLineDots, m_.now());
  status_until_ = 0;  // worked out afresh at the next read
  frame_ = 0;
  latched_start_ = display_start();
  shown_ = {latched_start_, preset_row_scan(), retraces_};
  arm_frame_events();
}

void Vga::arm_frame_events() {
  uint64_t top = frame_ * kFrameLines;
  m_.scheduler().arm(retrace_event_, lines_.at(top + kRetraceFirstLine));
  m_.scheduler().arm(frame_event_, lines_.at(top + kFrameLines));
}

void Vga::on_retrace_start() {
  ++retraces_;
  latched_start_ = display_start();
  HostSink* host = m_.host();
  if (!host) return;
  const bool with_picture = host->wants_picture(retraces_);
  if (with_picture) render(handed_);
  host->frame({retraces_, m_.now(), with_picture ? &handed_ : nullptr});
}

// The row scan counter is loaded with the preset row scan as the frame begins.
void Vga::on_frame_start() {
  shown_ = {latched_start_, static_cast<uint8_t>(crtc_[kCrtcPresetRowScan] & 0x1F), retraces_};
  ++frame_;
  arm_frame_events();
}

}  // namespace plovika

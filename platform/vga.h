// The VGA: DAC, input status, CRTC display start and preset row scan, mode 13h and the text
// modes (80 x 25 with the 8 x 16 font, 80 x 50 with the 8 x 8 font), with the video BIOS
// services that program them.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

class Vga {
 public:
  explicit Vga(Machine& m);
  ~Vga();

  // BIOS teletype output of one character at the cursor (text modes only).
  void teletype(uint8_t c);

 private:
  Machine& m_;
};

}  // namespace plovika

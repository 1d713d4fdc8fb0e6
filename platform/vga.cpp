#include "platform/vga.h"

#include "platform/machine.h"

namespace plovika {

Vga::Vga(Machine& m) : m_(m) { (void)m_; }
Vga::~Vga() = default;
void Vga::teletype(uint8_t c) { (void)c; }

}  // namespace plovika

#include "platform/keyboard.h"

#include "platform/machine.h"

namespace plovika {

Keyboard::Keyboard(Machine& m) : m_(m) { (void)m_; }
Keyboard::~Keyboard() = default;
void Keyboard::send_scan_code(uint8_t code) { (void)code; }
std::optional<uint16_t> Keyboard::bios_pop() { return std::nullopt; }

}  // namespace plovika

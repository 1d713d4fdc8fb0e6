#include "platform/dma.h"

#include "platform/machine.h"

namespace plovika {

Dma::Dma(Machine& m) : m_(m) { (void)m_; }
Dma::~Dma() = default;
std::optional<Dma::Unit> Dma::read_unit(int channel) {
  (void)channel;
  return std::nullopt;
}
bool Dma::write_unit(int channel, uint16_t value) {
  (void)channel;
  (void)value;
  return false;
}

}  // namespace plovika

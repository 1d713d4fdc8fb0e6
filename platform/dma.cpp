#include "platform/dma.h"

#include "platform/machine.h"

namespace plovika {

Dma::Dma(Machine& m) : m_(m) { (void)m_; }
Dma::~Dma() = default;

}  // namespace plovika

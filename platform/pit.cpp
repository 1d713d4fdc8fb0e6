#include "platform/pit.h"

#include "platform/machine.h"

namespace plovika {

Pit::Pit(Machine& m) : m_(m) { (void)m_; }
Pit::~Pit() = default;

}  // namespace plovika

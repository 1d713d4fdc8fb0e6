#include "platform/rtc.h"

#include "platform/machine.h"

namespace plovika {

Rtc::Rtc(Machine& m) : m_(m) { (void)m_; }
Rtc::~Rtc() = default;

}  // namespace plovika

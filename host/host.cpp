// What both hosts share: the console, the cards whose sound they mix, and the way a stop
// signal ends the run.
#include "host/host.h"

#include <cstdio>

#include "host/stop_signals.h"
#include "platform/machine.h"

namespace plovika::host {

std::vector<AudioSource> fitted_cards(Machine& m) {
  std::vector<AudioSource> cards;
  if (m.sound_blaster()) cards.push_back(AudioSource::kSoundBlaster);
  if (m.gf1()) cards.push_back(AudioSource::kGf1);
  return cards;
}

void Host::console(std::string_view utf8) {
  progress_.clear();
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void Host::stop_if_signalled() {
  if (stop_signal() != 0) throw MachineStopped{MachineStopped::Why::kClosed};
}

}  // namespace plovika::host

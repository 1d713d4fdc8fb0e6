// What both hosts share: the console, the cards whose sound they mix, and the way a stop
// signal ends the run.
#include "host/host.h"

#include "host/standard_streams.h"
#include "host/stop_signals.h"
#include "platform/machine.h"

namespace plovika::host {

std::vector<AudioSource> fitted_cards(Machine& m) {
  std::vector<AudioSource> cards;
  if (m.sound_blaster()) cards.push_back(AudioSource::kSoundBlaster);
  if (m.gus()) cards.push_back(AudioSource::kGus);
  return cards;
}

void Host::console(std::string_view utf8) {
  progress_.clear();
  write_standard_output(utf8);
}

void Host::stop_if_signalled() {
  if (stop_signal() != 0) throw MachineStopped{MachineStopped::Why::kClosed};
}

}  // namespace plovika::host

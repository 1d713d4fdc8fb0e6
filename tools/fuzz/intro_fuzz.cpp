// Fuzz target: any bytes as PLOVIKA.EXE, its last 186,701 bytes the data tail, and the whole
// intro run on it with the music on either card: space ends the title picture, Esc starts the
// fade soon after the frame loop begins, so that the end screen comes within 13 seconds of
// virtual time. Besides the sanitizers' own checks it traps when the intro ends other than by
// the DOS exit or the time limit, or ends by the exit outside the text mode.
#include <cstdint>
#include <string>

#include "host/key_feeder.h"
#include "host/key_script.h"
#include "intro/driver.h"
#include "intro/tail_stream.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tools/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  std::optional<MachineConfig> config = fuzz::input_machine(data, size, intro::kExecutableName);
  if (!config) return 0;
  // The file's last byte (the end of the module's sample data) chooses the card: the
  // gus card or the Sound Blaster Pro, each alone.
  const bool gus = size > 0 && (data[size - 1] & 1);
  config->gus = gus;
  config->sound_blaster = gus ? kCardNone : kCardSbPro;
  config->environment = {gus ? "ULTRASND=240,5,5,11,7" : "BLASTER=A220 I7 D1 T4"};
  Machine m(*config);
  fuzz::QuietHost host;
  m.attach_host(&host);
  m.set_deadline(13 * kSecond);
  host::KeyFeeder keys(m);
  std::string error;
  keys.play(*host::parse_key_script("3:space 6.5:esc", error));
  try {
    intro::run_intro(m);
    fuzz::check(false);  // the intro always leaves through the DOS exit
  } catch (const ProgramExit&) {
    fuzz::check(m.vga().mode() == 3);
  } catch (const MachineStopped&) {
  }
  return 0;
}

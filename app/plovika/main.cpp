// PLOVIKA.EXE: the intro on the emulated PC, in a window or headless.
#include "host/run.h"
#include "host/standard_streams.h"
#include "intro/driver.h"

int main(int argc, char** argv) {
  plovika::host::fill_closed_standard_descriptors();
  plovika::host::RunOptions options;
  options.print_text_screen_at_exit = true;
  return plovika::host::run(
      argc, argv, [](plovika::Machine& m) { plovika::intro::run_intro(m); }, options);
}

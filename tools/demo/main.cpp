// plovika-demo: the hosts' demonstration program, in a window or headless.
#include "host/run.h"
#include "fixtures/demo_program.h"

int main(int argc, char** argv) {
  plovika::host::RunOptions options;
  options.print_text_screen_at_exit = true;
  return plovika::host::run(argc, argv, &plovika::demo::demo_program, options);
}

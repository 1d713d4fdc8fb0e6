// The intro in a web page: the page's address chooses the cards, keys and switches.
#include "host/web/page_run.h"
#include "intro/driver.h"

int main(int argc, char** argv) {
  return plovika::host::web::run_in_page(argc, argv,
                                         [](plovika::Machine& m) { plovika::intro::run_intro(m); });
}

#include "host/host.h"

#include <cstdio>

namespace plovika::host {

void Host::console(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace plovika::host

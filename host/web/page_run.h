// The web page's run of a program: waits for the page to start it, runs it on a fresh machine
// with the settings the page's address gave, shows its end, and runs it again on request.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace plovika::host::web {

// Never returns while the page is open; returns 2 when the address holds a malformed setting.
int run_in_page(int argc, char** argv, const std::function<void(Machine&)>& program);

}  // namespace plovika::host::web

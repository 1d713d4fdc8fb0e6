// --info: what a module holds, as module players list it: title, format, channels, the first
// pass's length, and each sample's number, name, length, loop and volume.
#pragma once

#include <string>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"

namespace plovika::play {

// The description of `mod`, read from the file at `path`, with its first pass timed on the
// card of `o`; lines ending in a newline.
std::string module_info(const Options& o, const ModuleFile& mod, const std::string& path);

}  // namespace plovika::play

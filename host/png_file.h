// Pictures as 8-bit RGB PNG files. The files hold no time stamp or other varying chunk, so the
// same picture always gives the same bytes.
#pragma once

#include <string>

#include "platform/picture.h"

namespace plovika::host {

// False (with a message in `error`) when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture, std::string& error);
// Reads an 8-bit RGB or RGBA PNG (alpha is dropped); false when it is not one.
bool read_png(const std::string& path, Picture& picture, std::string& error);

}  // namespace plovika::host

// The set-up form's 80 x 50 text page, made by the build from the form's assets.
#pragma once

#include <array>
#include <cstdint>

#include "intro/setup_layout.h"

namespace plovika::intro {

extern const std::array<uint8_t, kFormBytes> kSetupFormImage;

}  // namespace plovika::intro

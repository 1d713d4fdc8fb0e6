// Reading the set-up form's preset from ULTRASND and BLASTER.
#include "intro/setup_preset.h"

#include "intro/autodetect.h"

namespace plovika::intro {

namespace {

uint8_t decimal_digit(const std::string& value, size_t position) {
  // Reads one digit only; a letter or other sign counts as 0.
  char c = env_char(value, position);
  return c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0;
}

uint16_t port_from(const std::string& value, size_t first) {
  return static_cast<uint16_t>(ParseHexPort(env_field(value, first, 3)));
}

}  // namespace

SetupEnvironment read_setup_environment(Machine& m) {
  return {cut_env_value(ReadEnvVar(m, "ULTRASND")), cut_env_value(ReadEnvVar(m, "BLASTER"))};
}

void take_card_settings(const SetupEnvironment& env, SoundCard card, SoundConfig& config) {
  if (card == kCardGus && !env.ultrasnd.empty()) {
    // The places are fixed and count from 1: in "220,1" the port is at 1 to 3 and the DMA digit at
    // 5.
    config.port = port_from(env.ultrasnd, 1);
    config.dma = decimal_digit(env.ultrasnd, 5);
  } else if ((card == kCardSbPro || card == kCardSb) && !env.blaster.empty()) {
    // In "A220 I5 D1 T4" the port starts at 2, the IRQ is at 7, the DMA channel at 10 and the type
    // at 13.
    config.port = port_from(env.blaster, 2);
    config.irq = decimal_digit(env.blaster, 7);
    config.dma = decimal_digit(env.blaster, 10);
  }
}

void preset_from_environment(const SetupEnvironment& env, SoundConfig& config) {
  if (!env.ultrasnd.empty()) {
    config.card = kCardGus;
  } else if (!env.blaster.empty()) {
    // Only type 1 selects the plain Sound Blaster; any other digit, or none, gives the Pro.
    config.card = decimal_digit(env.blaster, 13) == 1 ? kCardSb : kCardSbPro;
  } else {
    config.card = kCardNone;
  }
  // Runs last because it depends on the card just chosen; for no sound it changes nothing.
  take_card_settings(env, config.card, config);
}

}  // namespace plovika::intro

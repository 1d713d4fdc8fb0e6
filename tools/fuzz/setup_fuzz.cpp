// Fuzz target: any bytes as the keys typed into the set-up form, the first byte choosing the
// environment. Besides the sanitizers' own checks it traps when the configuration leaves the
// form's lists, the rate leaves 4,000..22,000, or the form ends other than through OK,
// CANCEL or Esc.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "intro/setup_form.h"
#include "intro/setup_image.h"

namespace plovika::intro {
namespace {

void check(bool ok) {
  if (!ok) {
    std::fputs("setup fuzz: invariant broken\n", stderr);
    std::abort();
  }
}

const std::array<SetupEnvironment, 4> kEnvironments = {{
    {},
    {"", "A220 I7 D1 T4"},
    {"", "A280 I2 D0 T1"},
    {"210,3,5,11,7", "A220 I5 D1 T6"},
}};

template <typename List, typename Value>
bool in_list(const List& list, Value v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Every value either comes from the lists or is still the preset's.
void check_config(const SoundConfig& c, const SoundConfig& preset) {
  check(c.card <= kCardNone);
  check(in_list(kIrqOptions, c.irq) || c.irq == preset.irq);
  check(in_list(kDmaOptions, c.dma) || c.dma == preset.dma);
  bool listed_port = c.port >= kFirstPortOption &&
                     c.port <= kFirstPortOption + 7 * kPortOptionStep &&
                     (c.port - kFirstPortOption) % kPortOptionStep == 0;
  check(listed_port || c.port == preset.port);
  check(c.rate >= kLowestRate && c.rate <= kHighestRate);
}

void check_position(const SetupForm& f) {
  check(f.field() >= kFieldCard && f.field() <= kFieldCancel);
  // Only a list field's option means anything; Esc takes the field to CANCEL and leaves it.
  int count = option_count(f.field());
  if (count > 0) check(f.option() >= 1 && f.option() <= count);
}

}  // namespace
}  // namespace plovika::intro

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika::intro;
  if (size == 0) return 0;
  std::vector<uint8_t> cells(kSetupFormImage.begin(), kSetupFormImage.end());
  SetupForm form(cells, kEnvironments[data[0] % kEnvironments.size()], SoundConfig{});
  const SoundConfig preset = form.config();
  for (size_t i = 1; i < size && !form.done(); ++i) {
    uint8_t key = data[i];
    uint8_t field_before = form.field();
    bool rate_entry = form.in_rate_entry();
    form.key(key);
    check_config(form.config(), preset);
    check_position(form);
    if (form.done()) {
      // Only Esc or Enter on OK or CANCEL ends the form (an extended key's scan code 1Bh or
      // 0Dh counts as one of them).
      bool esc = !rate_entry && key == 0x1B;
      bool enter = !rate_entry && key == 0x0D &&
                   (field_before == kFieldOk || field_before == kFieldCancel);
      check(esc ? form.cancelled() : enter);
      check(form.field() == kFieldOk || form.field() == kFieldCancel);
    }
  }
  return 0;
}

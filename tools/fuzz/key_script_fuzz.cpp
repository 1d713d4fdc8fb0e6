// Fuzz target: any bytes as a headless key script. Besides the sanitizers' own checks it traps
// when a script is refused without a message, when an accepted one gives actions out of time
// order, at a moment other than its text says, or with key bytes a keyboard would not send.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/key_script.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika::host {
namespace {

using fuzz::check;

bool is_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The moment a time text names, worked out apart from the parser: the fraction's digits
// padded to picoseconds. Nothing when the text is not plain decimal seconds in range.
std::optional<Time> expected_seconds(std::string_view text) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if ((whole.empty() && fraction.empty()) || !is_digits(whole) || !is_digits(fraction) ||
      whole.size() > 6 || fraction.size() > 12) {
    return std::nullopt;
  }
  std::string picos = std::string(fraction) + std::string(12 - fraction.size(), '0');
  return (whole.empty() ? 0 : std::stoll(std::string(whole))) * kSecond + std::stoll(picos);
}

void check_actions(const std::vector<KeyAction>& actions) {
  for (size_t i = 0; i < actions.size(); ++i) {
    const KeyAction& a = actions[i];
    check(a.key != nullptr && a.at >= 0);
    check(i == 0 || actions[i - 1].at <= a.at);
    std::vector<uint8_t> bytes = scan_bytes(*a.key, a.press);
    check(!bytes.empty());
    for (uint8_t b : bytes) check(b == 0xE0 || ((b & 0x80) != 0) == !a.press);
  }
}

}  // namespace
}  // namespace plovika::host

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika::host;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto actions = parse_key_script(text, error);
  plovika::fuzz::check(actions.has_value() || !error.empty());
  if (actions) check_actions(*actions);
  // The input as one time text: the parser and the independent reading agree.
  plovika::fuzz::check(parse_seconds(text) == expected_seconds(text));
  return 0;
}

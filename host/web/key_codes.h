// Browser key positions (KeyboardEvent.code) to the set-1 scan codes the PC's keyboard sends,
// the same codes the window host sends for the same keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plovika::host::web {

struct Set1Key {
  std::string_view code;  // the browser's name of the key position
  uint8_t make;           // the set-1 make code
  bool extended;          // sent after an E0h prefix
};

// The key at `code`, or null for a key the PC's keyboard does not have.
const Set1Key* find_set1_key(std::string_view code);

// Every key of the table.
std::span<const Set1Key> set1_keys();

}  // namespace plovika::host::web

// Fuzz target: any bytes as the host's environment and arguments, a line each: "NAME=value"
// sets a variable, any other line is an argument. Besides the sanitizers' own checks it traps
// when a refusal does not name the setting, or when accepted settings break what the hosts
// rely on: sorted key actions and frame numbers, a time limit above zero, a time of day within
// the day, and an environment. (The reader builds a machine from the configuration itself, to
// see that the cards' ports are free; a machine that could not be built would throw.)
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika::host {
namespace {

using fuzz::check;

struct Input {
  std::map<std::string, std::string> env;
  std::vector<std::string> args;
};

Input split(std::string_view text) {
  Input in;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = std::min(text.find('\n', pos), text.size());
    std::string line(text.substr(pos, end - pos));
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      in.args.push_back(line);
    } else {
      in.env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    pos = end + 1;
  }
  return in;
}

void check_accepted(const Settings& s) {
  const HostSettings& h = s.host;
  check(std::is_sorted(h.keys.begin(), h.keys.end(),
                       [](const KeyAction& a, const KeyAction& b) { return a.at < b.at; }));
  check(std::adjacent_find(h.shots.begin(), h.shots.end(), std::greater_equal<>()) ==
        h.shots.end());
  check(h.shots.empty() || (h.shots.front() >= 1 && !h.out_dir.empty()));
  check(!h.timeout || *h.timeout > 0);
  check(!s.time_of_day || (*s.time_of_day >= 0 && *s.time_of_day < 24 * 3600 * kSecond));
  check(s.config.environment.size() >= 2);
}

}  // namespace
}  // namespace plovika::host

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika::host;
  Input in = split(std::string_view(reinterpret_cast<const char*>(data), size));
  EnvLookup env = [&](const char* name) -> const char* {
    auto it = in.env.find(name);
    return it == in.env.end() ? nullptr : it->second.c_str();
  };
  std::string error;
  std::optional<Settings> s = read_settings(env, in.args, error);
  plovika::fuzz::check(s.has_value() == error.empty());
  if (s) {
    check_accepted(*s);
  } else {
    plovika::fuzz::check(error.rfind("PLOVIKA_", 0) == 0);
  }
  return 0;
}

// The host's settings, read from PLOVIKA_* environment variables (never from the command tail,
// which belongs to the program), and the machine configuration they describe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "platform/machine.h"

namespace plovika::host {

enum class HostKind { kWindow, kHeadless };

inline constexpr Time kDefaultTimeout = 600 * kSecond;

struct HostSettings {
  std::vector<KeyAction> keys;  // PLOVIKA_KEYS, in time order
  std::string out_dir;          // PLOVIKA_OUT; empty: the headless host writes no files
  std::vector<uint64_t> shots;  // PLOVIKA_SHOTS, retrace numbers, sorted
  std::optional<Time> timeout;  // PLOVIKA_TIMEOUT; the headless host defaults to kDefaultTimeout
  std::string video_file;       // PLOVIKA_VIDEO
  bool fit_scale = false;       // PLOVIKA_SCALE=fit: fill the window instead of whole multiples
  bool audio_only = false;      // window host without a window: sound and real time only
};

struct Settings {
  std::optional<HostKind> kind;     // PLOVIKA_HOST; unset: decided by what the host machine has
  std::optional<Time> time_of_day;  // PLOVIKA_TIME; unset: decided by the host kind
  MachineConfig config;
  HostSettings host;
};

// Looks up an environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

// Reads every setting. `args` are the program's arguments (without its name), which become the
// command line. On a malformed setting returns nothing with a message naming it in `error`.
std::optional<Settings> read_settings(const EnvLookup& env, const std::vector<std::string>& args,
                                      std::string& error);

// Every PLOVIKA_* setting with a line on what it takes, for --help.
std::string settings_help();

// The time of day of the host's local clock.
Time local_time_of_day();

}  // namespace plovika::host

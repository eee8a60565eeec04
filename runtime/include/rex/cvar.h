// The flag registry: named, typed settings filled from the command line, the
// environment and the settings file.
//
// Sources, strongest first: the command line (--name=value or --name value),
// the environment (REX_ followed by the name in capitals, e.g.
// REX_LOG_LEVEL), the settings file (flat TOML keys named like the flags),
// the default. A weaker source never overwrites a value from a stronger one,
// whatever order they are applied in. Problems (unknown flags, values a flag
// refuses, a malformed settings file) are logged as warnings in "core" with
// the flag, variable or file and line they came from; everything else is
// still applied.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex::cvar {

enum class FlagType : int32_t {
  kBoolean = 0,
  kInteger = 1,   // signed 32-bit
  kUnsigned = 2,  // unsigned 32-bit
  kFloat = 5,     // double
  kText = 6,
};

enum class Lifecycle : int32_t {
  kRequiresRestart = 0,  // read at start-up: a change takes effect on the next start
  kLive = 1,             // read while running: a change takes effect at once
};

struct FlagEntry {
  std::string name;  // snake case
  FlagType type = FlagType::kText;
  std::string category;
  std::string help;
  // Stores a value given as text; false when the text is refused.
  std::function<bool(std::string_view)> set_from_text;
  // The current value as text (booleans as "true"/"false").
  std::function<std::string()> get_as_text;
  Lifecycle lifecycle = Lifecycle::kLive;
  std::string default_value;
  // A key or the like: the settings overlay shows it masked.
  bool secret = false;
};

// Registers a flag. Refused (nullopt) when the name is empty or not made of
// a-z, 0-9 and '_', when the setter or getter is missing, or when the name is
// taken. Otherwise returns the flag's id.
std::optional<uint64_t> RegisterFlag(FlagEntry entry);
// Removes a flag; false when no flag has that name.
bool UnregisterFlag(std::string_view name);
// A copy of a registered flag's entry.
std::optional<FlagEntry> FindFlag(std::string_view name);
// Copies of every registered flag's entry, by name.
std::vector<FlagEntry> ListFlags();
// Sets a flag while the program runs (the settings overlay): stronger than
// every other source. Change callbacks run when the value changed. False
// when the flag is unknown or refuses the text.
bool SetFlag(std::string_view name, std::string_view text);

// Parses the command line (argv[0] is the program). Returns the arguments
// that are not flags, in order; everything after a lone "--" is one of them.
// A boolean flag given alone is true; it takes a following argument as its
// value only when that is a boolean word (true/false/yes/no/1/0 in any case).
std::vector<std::string> Init(int argc, const char* const* argv);
// True when the command line asks for the usage: "--help" or "-h" before a
// lone "--".
bool AsksForHelp(int argc, const char* const* argv);
// The usage of a program: how flags are given, then every registered flag
// with its value type, default and description, grouped by category.
std::string UsageText(std::string_view program);
// Applies REX_<NAME> environment variables to every registered flag.
void ApplyEnvironment();
// Applies the settings file: top-level keys are flag names; the table
// "log_levels" belongs to the logging set-up and is skipped. A malformed file
// is reported with its line and then read line by line, so that every
// well-formed line still counts. Returns false when the file cannot be read.
bool LoadConfig(const std::filesystem::path& path);
// Writes the current values of the named flags into the settings file as
// top-level keys, keeping everything else in it (other keys, tables,
// comments). The file is written beside it and then renamed over it. False,
// with the reason in `error`, when a flag is unknown, the present file cannot
// be read or is not valid TOML (it is left as it is), or writing fails.
bool SaveConfig(const std::filesystem::path& path, const std::vector<std::string>& names, std::string& error);

// Called with the flag's name and new value text whenever a value changes.
using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;
// Returns the callback's id (never 0).
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(uint64_t id);

// Holds the name of a registered flag and unregisters it when destroyed.
// Empty when the registry refused the flag.
class FlagRegistrar {
 public:
  FlagRegistrar() = default;
  explicit FlagRegistrar(std::string name) : name_(std::move(name)) {}
  FlagRegistrar(FlagRegistrar&& other) noexcept : name_(std::move(other.name_)) { other.name_.clear(); }
  FlagRegistrar& operator=(FlagRegistrar&& other) noexcept;
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;
  ~FlagRegistrar() { Reset(); }

  const std::string& name() const { return name_; }
  // Changes the registered entry's lifecycle.
  FlagRegistrar& lifecycle(Lifecycle value);
  // Unregisters the flag (when held) and clears the name.
  void Reset();

 private:
  void apply_(const std::function<void(FlagEntry&)>& change);
  std::string name_;
};

// Text forms shared by every flag. A boolean is true for exactly "1", "yes"
// and "true"; numbers must be whole decimal texts within the type's range.
bool ParseBoolean(std::string_view text);
std::optional<int32_t> ParseInteger(std::string_view text);
std::optional<uint32_t> ParseUnsigned(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);

// Value storage of one flag, safe to read on any thread while it is set.
// T is bool, int32_t, uint32_t, double or std::string.
template <typename T>
class Flag {
 public:
  constexpr explicit Flag(T initial = T{}) : value_(initial) {}
  T Get() const { return value_.load(std::memory_order_relaxed); }
  void Set(T value) { value_.store(value, std::memory_order_relaxed); }
  // An entry whose setter and getter work on this storage; the default value
  // text is the value held now.
  FlagEntry Entry(std::string name, std::string category, std::string help);

 private:
  std::atomic<T> value_;
};

template <>
class Flag<std::string> {
 public:
  explicit Flag(std::string initial = {}) : value_(std::move(initial)) {}
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void Set(std::string value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  FlagEntry Entry(std::string name, std::string category, std::string help);

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

extern template class Flag<bool>;
extern template class Flag<int32_t>;
extern template class Flag<uint32_t>;
extern template class Flag<double>;

}  // namespace rex::cvar

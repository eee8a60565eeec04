/*
 * Keeps the registry of named flags and fills them from the settings file, the environment, the
 * command line and the running program. Each of these goes through SetFromSource, which ranks the
 * sources, lets the flag's entry parse the text and then calls the change callbacks. The values
 * live in the Flag objects; the registry holds entries whose functions reach them by reference.
 * Since sources are ranked, Init, ApplyEnvironment and LoadConfig may run in any order with the
 * same winner, but flags must be registered first, as values for unknown names are not kept.
 */
#include "rex/cvar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "rex/logging.h"
#include "settings_file.h"

namespace rex::cvar {
namespace {

// Where a flag's value came from; a weaker source never overwrites a stronger.
enum class Source { kDefault, kSettingsFile, kEnvironment, kCommandLine, kRunning };

struct RegisteredFlag {
  FlagEntry entry;
  Source source = Source::kDefault;
};

struct Callback {
  uint64_t id;
  std::string name;
  // Shared so that a function already picked for a call survives its removal from the list. It may
  // therefore still run just after another thread has unregistered it.
  std::shared_ptr<const ChangeCallback> function;
};

struct Registry {
  std::mutex mutex;
  // The transparent comparison lets find take a string_view without building a string. The map's
  // order is also what makes ListFlags return the flags sorted by name.
  std::map<std::string, RegisteredFlag, std::less<>> flags;
  // Tied to flags by name only, so a callback may be registered before its flag and stays when the
  // flag goes.
  std::vector<Callback> callbacks;
  uint64_t next_flag_id = 1;
  uint64_t next_callback_id = 1;
};

Registry& GetRegistry() {
  // Built on first use, so a flag registered during static initialisation finds it ready.
  static Registry registry;
  return registry;
}

void Warn(const std::string& message) {
  if (auto* log = GetLogger("core")) log->warn("{}", message);
}

// kUnchanged means the text was accepted but the value reads the same as before; kOverridden means
// a stronger source had already set the flag, which the callers do not report.
enum class SetResult { kChanged, kUnchanged, kRefused, kUnknown, kOverridden };

// Sets a flag from a source; fires the change callbacks when the value text
// changed. Callbacks run outside the registry lock.
SetResult SetFromSource(std::string_view name, std::string_view text, Source source) {
  auto& reg = GetRegistry();
  std::string value;
  std::vector<std::shared_ptr<const ChangeCallback>> to_call;
  {
    std::lock_guard lock(reg.mutex);
    auto it = reg.flags.find(name);
    if (it == reg.flags.end()) return SetResult::kUnknown;
    auto& flag = it->second;
    // An equal source passes, so the last of two settings on the command line wins. A weaker one
    // is turned away before its text is parsed: once the command line has set a flag, even a
    // malformed environment value for it goes unreported.
    if (source < flag.source) return SetResult::kOverridden;
    // Both sides of the comparison are the flag's own text, not the input: "yes" given to a
    // boolean that is already true reads "true" before and after, so no callback fires.
    std::string before = flag.entry.get_as_text();
    if (!flag.entry.set_from_text(text)) return SetResult::kRefused;
    // Recorded even when the value stays the same: a command line that repeats the default still
    // shields the flag from the settings file.
    flag.source = source;
    value = flag.entry.get_as_text();
    if (value == before) return SetResult::kUnchanged;
    for (auto& callback : reg.callbacks) {
      if (callback.name == name) to_call.push_back(callback.function);
    }
  }
  // With the lock released, a callback may itself read or set flags. It gets the value as copied
  // under the lock, which another thread may have replaced by now.
  for (auto& function : to_call) (*function)(name, value);
  return SetResult::kChanged;
}

std::string_view TypeName(FlagType type) {
  switch (type) {
    case FlagType::kBoolean: return "a boolean";
    case FlagType::kInteger: return "a whole number";
    case FlagType::kUnsigned: return "a whole number of 0 or more";
    case FlagType::kFloat: return "a number";
    case FlagType::kText: return "a text";
  }
  return "a value";
}

std::string RefusalReason(std::string_view name) {
  // FindFlag takes the registry lock, so this must not be called with it held. The flag may also
  // have been unregistered since the refusal.
  auto entry = FindFlag(name);
  return entry ? fmt::format("it takes {}", TypeName(entry->type)) : "it was refused";
}

bool IsBooleanWord(std::string_view text) {
  static constexpr std::string_view kWords[] = {"true", "false", "yes", "no", "1", "0"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](std::string_view word) {
    return std::equal(word.begin(), word.end(), text.begin(), text.end(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  });
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12abc" stops at the "a" and is refused, as are surrounding
  // spaces and a leading plus. A value out of range sets ec, so 3000000000 fails as int32_t but
  // passes as uint32_t.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

template <typename T>
std::string ToText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else {
    return fmt::format("{}", value);
  }
}

template <typename T>
std::optional<T> FromText(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    return ParseBoolean(text);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return ParseInteger(text);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return ParseUnsigned(text);
  } else if constexpr (std::is_same_v<T, double>) {
    return ParseFloat(text);
  } else {
    return std::string(text);
  }
}

template <typename T>
constexpr FlagType TypeOf() {
  if constexpr (std::is_same_v<T, bool>) return FlagType::kBoolean;
  if constexpr (std::is_same_v<T, int32_t>) return FlagType::kInteger;
  if constexpr (std::is_same_v<T, uint32_t>) return FlagType::kUnsigned;
  if constexpr (std::is_same_v<T, double>) return FlagType::kFloat;
  return FlagType::kText;
}

// Builds the type-erased entry for a flag. Both functions capture the storage by reference, so the
// Flag must outlive the entry and every copy of it that FindFlag and ListFlags hand out.
template <typename T, typename Storage>
FlagEntry MakeEntry(Storage& storage, std::string name, std::string category, std::string help) {
  FlagEntry entry;
  entry.name = std::move(name);
  entry.type = TypeOf<T>();
  entry.category = std::move(category);
  entry.help = std::move(help);
  entry.set_from_text = [&storage](std::string_view text) {
    auto value = FromText<T>(text);
    // Refused text leaves the stored value untouched.
    if (!value) return false;
    storage.Set(std::move(*value));
    return true;
  };
  entry.get_as_text = [&storage] { return ToText<T>(storage.Get()); };
  if constexpr (std::is_same_v<T, double>) {
    // The default is whatever the storage holds now, so the entry must be made before the value is
    // changed. Here it has six decimals, 0.500000, while get_as_text gives 0.5, so the two texts
    // are not comparable.
    entry.default_value = fmt::format("{:f}", storage.Get());
  } else {
    entry.default_value = ToText<T>(storage.Get());
  }
  return entry;
}

// Lower case only, so that turning a name into upper case for its environment variable cannot make
// two flags share one.
bool IsValidName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

// Anything but these three words is false, so a boolean flag never refuses a text.
bool ParseBoolean(std::string_view text) { return text == "1" || text == "yes" || text == "true"; }
std::optional<int32_t> ParseInteger(std::string_view text) { return ParseWhole<int32_t>(text); }
std::optional<uint32_t> ParseUnsigned(std::string_view text) { return ParseWhole<uint32_t>(text); }
std::optional<double> ParseFloat(std::string_view text) {
  auto value = ParseWhole<double>(text);
  // The parser also reads "inf" and "nan", which are refused here.
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

template <typename T>
FlagEntry Flag<T>::Entry(std::string name, std::string category, std::string help) {
  return MakeEntry<T>(*this, std::move(name), std::move(category), std::move(help));
}
FlagEntry Flag<std::string>::Entry(std::string name, std::string category, std::string help) {
  return MakeEntry<std::string>(*this, std::move(name), std::move(category), std::move(help));
}
// Entry's body is visible only in this source, so each type needs its instantiation here; text has
// its own definition above.
template class Flag<bool>;
template class Flag<int32_t>;
template class Flag<uint32_t>;
template class Flag<double>;

// Nullopt when the name is invalid, a function is missing or the name is taken; the flag
// registered first then stays as it is.
std::optional<uint64_t> RegisterFlag(FlagEntry entry) {
  if (!IsValidName(entry.name) || !entry.set_from_text || !entry.get_as_text) return std::nullopt;
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  // Copied because the entry, name included, is moved away in the same call that needs the key.
  std::string name = entry.name;
  if (!reg.flags.try_emplace(std::move(name), RegisteredFlag{std::move(entry)}).second) return std::nullopt;
  return reg.next_flag_id++;
}

bool UnregisterFlag(std::string_view name) {
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.flags.find(name);
  if (it == reg.flags.end()) return false;
  reg.flags.erase(it);
  return true;
}

std::optional<FlagEntry> FindFlag(std::string_view name) {
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.flags.find(name);
  if (it == reg.flags.end()) return std::nullopt;
  return it->second.entry;
}

std::vector<FlagEntry> ListFlags() {
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  std::vector<FlagEntry> entries;
  entries.reserve(reg.flags.size());
  for (auto& [name, flag] : reg.flags) entries.push_back(flag.entry);
  return entries;
}

bool SetFlag(std::string_view name, std::string_view text) {
  // kRunning is the strongest source, so this is never overridden, and from then on no other
  // source can change the flag.
  SetResult result = SetFromSource(name, text, Source::kRunning);
  return result == SetResult::kChanged || result == SetResult::kUnchanged;
}

// Applies the flags and returns the other arguments in order. With an integer flag named size,
// "prog --size 5 file -- --raw" sets size to 5 and returns "file" and "--raw".
std::vector<std::string> Init(int argc, const char* const* argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    // A bare "--" ends the flags: what follows is positional even if it starts with two dashes.
    if (arg == "--") {
      for (++i; i < argc; ++i) positional.emplace_back(argv[i] ? argv[i] : "");
      break;
    }
    if (arg.size() <= 2 || arg.substr(0, 2) != "--") {
      positional.emplace_back(arg);
      continue;
    }
    arg.remove_prefix(2);
    // Only the first equals sign splits, so "--path=a=b" gives the value "a=b".
    auto equals = arg.find('=');
    std::string_view name = arg.substr(0, equals);
    // Stays empty for an unknown flag without an equals sign. Whether it takes a value cannot be
    // told, so the next argument is not consumed and is read on its own.
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (auto entry = FindFlag(name); !entry) {
      // Unknown: reported below.
    } else if (entry->type == FlagType::kBoolean) {
      // A boolean takes the next argument only if it is one of the boolean words: in "--flag file"
      // the flag becomes true and "file" stays positional.
      bool next_is_word = i + 1 < argc && argv[i + 1] && IsBooleanWord(argv[i + 1]);
      value = next_is_word ? std::string_view(argv[++i]) : std::string_view("true");
    } else if (i + 1 < argc && argv[i + 1] && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
      // Only a double dash is held back from being a value, so "--offset -5" works. The increment
      // skips the consumed argument.
      value = argv[++i];
    } else {
      Warn(fmt::format("Flag --{} on the command line needs a value; ignored", name));
      continue;
    }
    switch (SetFromSource(name, value, Source::kCommandLine)) {
      case SetResult::kUnknown:
        Warn(fmt::format("Unknown flag --{} on the command line; ignored", name));
        break;
      case SetResult::kRefused:
        Warn(fmt::format("Flag --{} on the command line: value '{}' refused ({}); ignored", name, value,
                         RefusalReason(name)));
        break;
      default:
        break;
    }
  }
  return positional;
}

bool AsksForHelp(int argc, const char* const* argv) {
  // Scans the raw arguments without looking at flags, so a "-h" meant as another flag's value
  // counts as a request for help too.
  for (int i = 1; i < argc && argv[i]; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string UsageText(std::string_view program) {
  std::string text = fmt::format(
      "Usage: {} [--<flag>=<value> | --<flag> <value>]...\n"
      "A boolean flag given alone is true. Flags are also read from environment variables REX_<FLAG> and from "
      "the settings file; the command line wins.\n",
      program);
  std::vector<FlagEntry> flags = ListFlags();
  // The list arrives sorted by name and the sort is stable, so names stay in order within a
  // category. Grouping the categories lets the loop below print a heading just when the category
  // changes.
  std::stable_sort(flags.begin(), flags.end(),
                   [](const FlagEntry& a, const FlagEntry& b) { return a.category < b.category; });
  const std::string* category = nullptr;
  for (const FlagEntry& flag : flags) {
    if (!category || *category != flag.category) {
      category = &flag.category;
      text += fmt::format("\n{}:\n", flag.category.empty() ? "Other" : flag.category);
    }
    const std::string shown_default =
        flag.type == FlagType::kText ? fmt::format("\"{}\"", flag.default_value) : flag.default_value;
    text += fmt::format("  --{} ({}, default {})\n      {}\n", flag.name, TypeName(flag.type), shown_default,
                        flag.help);
  }
  return text;
}

void ApplyEnvironment() {
  // The names are copied first because SetFromSource takes the same mutex, which is not recursive.
  std::vector<std::string> names;
  {
    auto& reg = GetRegistry();
    std::lock_guard lock(reg.mutex);
    for (auto& [name, flag] : reg.flags) names.push_back(name);
  }
  for (auto& name : names) {
    std::string variable = "REX_" + name;
    // For a flag named log_file this gives REX_LOG_FILE.
    std::transform(variable.begin(), variable.end(), variable.begin(), [](unsigned char c) { return std::toupper(c); });
    const char* value = std::getenv(variable.c_str());
    // Only an unset variable is skipped; one set to nothing is applied as an empty text.
    if (!value) continue;
    if (SetFromSource(name, value, Source::kEnvironment) == SetResult::kRefused) {
      Warn(fmt::format("Environment variable {}: value '{}' refused for flag {} ({}); ignored", variable, value,
                       name, RefusalReason(name)));
    }
  }
}

bool LoadConfig(const std::filesystem::path& path) {
  auto values = detail::ReadSettingsFile(path, Warn);
  // False means that no settings were read at all; a bad entry further down costs only a warning
  // and the rest still apply.
  if (!values) return false;
  const std::string source = path.string();
  for (auto& value : *values) {
    // Keys with this prefix are no flags, so they are passed over without the warning for unknown
    // names.
    if (value.key.rfind("log_levels.", 0) == 0) continue;
    if (!value.text) {
      Warn(fmt::format("{}:{}: '{}' is not a single value; ignored", source, value.line, value.key));
      continue;
    }
    switch (SetFromSource(value.key, *value.text, Source::kSettingsFile)) {
      case SetResult::kUnknown:
        Warn(fmt::format("{}:{}: unknown flag '{}'; ignored", source, value.line, value.key));
        break;
      case SetResult::kRefused:
        Warn(fmt::format("{}:{}: flag '{}': value '{}' refused ({}); ignored", source, value.line, value.key,
                         *value.text, RefusalReason(value.key)));
        break;
      default:
        break;
    }
  }
  return true;
}

// Saves the current values of the named flags, whichever source set them. All names are looked up
// first, so one unknown name fails the call before the file is touched.
bool SaveConfig(const std::filesystem::path& path, const std::vector<std::string>& names, std::string& error) {
  std::vector<detail::SettingsUpdate> updates;
  for (const std::string& name : names) {
    auto entry = FindFlag(name);
    if (!entry) {
      error = fmt::format("there is no setting named {}", name);
      return false;
    }
    updates.push_back({name, entry->get_as_text(), entry->type == FlagType::kText});
  }
  return detail::UpdateSettingsFile(path, updates, error);
}

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  uint64_t id = reg.next_callback_id++;
  reg.callbacks.push_back({id, std::string(name), std::make_shared<const ChangeCallback>(std::move(callback))});
  return id;
}

void UnregisterChangeCallback(uint64_t id) {
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  std::erase_if(reg.callbacks, [id](const Callback& callback) { return callback.id == id; });
}

FlagRegistrar& FlagRegistrar::operator=(FlagRegistrar&& other) noexcept {
  if (this != &other) {
    Reset();
    name_ = std::move(other.name_);
    // A moved-from string need not be empty. Left with the name, the other object would later
    // unregister the flag this one now owns.
    other.name_.clear();
  }
  return *this;
}

FlagRegistrar& FlagRegistrar::lifecycle(Lifecycle value) {
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return *this;
}

void FlagRegistrar::Reset() {
  // An empty name means that nothing is owned, so a second Reset does nothing.
  if (!name_.empty()) UnregisterFlag(name_);
  name_.clear();
}

// Edits the registered entry in place; without a name, or once the flag is gone, nothing happens.
// The change runs under the registry lock, so it must not call functions that take that lock.
void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& change) {
  if (name_.empty()) return;
  auto& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  auto it = reg.flags.find(name_);
  if (it != reg.flags.end()) change(it->second.entry);
}

}  // namespace rex::cvar

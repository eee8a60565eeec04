// Reading of the settings file (TOML), shared by the flag registry and the
// logging set-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex::detail {

struct SettingsValue {
  std::string key;                  // dotted path of nested tables: "log_levels.cpu"
  std::optional<std::string> text;  // none for arrays, dates and times
  int64_t line = 0;
};

// The file's values in file order. A file that is not valid TOML is read
// line by line so that every well-formed line still counts; each problem is
// passed to report with the file and line. Returns nullopt (after reporting)
// when the file cannot be read or is too large.
std::optional<std::vector<SettingsValue>> ReadSettingsFile(
    const std::filesystem::path& path, const std::function<void(const std::string&)>& report);

// The values of a settings file's text, read as ReadSettingsFile reads them;
// `source` names the file in the problems reported.
std::vector<SettingsValue> ParseSettingsText(std::string_view text, const std::string& source,
                                             const std::function<void(const std::string&)>& report);

struct SettingsUpdate {
  std::string key;    // a bare top-level key
  std::string value;  // the value as text
  bool is_text;       // written as a TOML string; otherwise as it is
};

// The text with the top-level keys set, every other line kept; nullopt with
// the reason in `error` when the text or the result is not valid TOML.
std::optional<std::string> UpdatedSettingsText(std::string_view text, const std::string& source,
                                               const std::vector<SettingsUpdate>& updates, std::string& error);

// Sets top-level keys of the settings file, keeping every other line. The
// new content is checked to be valid TOML before it replaces the file
// (written beside it, then renamed). False with the reason in `error` when
// the present file cannot be read or is not valid TOML, or writing fails.
bool UpdateSettingsFile(const std::filesystem::path& path, const std::vector<SettingsUpdate>& updates,
                        std::string& error);

}  // namespace rex::detail

// The launcher's reader and writer of its two key-value settings files
// (vk8_zareda.toml and vk8_launcher.ini): the subset of TOML the launcher
// needs, keeping the order of the keys and the text of every value it did
// not change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct Entry {
  std::string key;
  std::string value;  // decoded: escapes resolved, quotes removed
  bool quoted = false;
  std::string raw;  // the value as it stood in the file; empty when set by the program

  bool operator==(const Entry&) const = default;
};

class Settings {
 public:
  // Replaces the list by the entries of the text; no text is rejected.
  void Parse(std::string_view text);
  std::string Serialize(std::string_view header) const;
  void Set(std::string_view key, std::string_view value, bool quoted);
  void SetBool(std::string_view key, bool flag);
  void Remove(std::string_view key);
  // The first entry with the key, or null.
  const Entry* Find(std::string_view key) const;

  std::vector<Entry> entries;
};

// The headers of the two files.
inline constexpr std::string_view kGameSettingsHeader =
    "# Velkaro PC settings. Written by \"VK8 Launcher.exe\"; the in-game F4\n# menu edits the same file. Delete this file to go back to defaults.\n";
inline constexpr std::string_view kLauncherSettingsHeader = "# Choices that only the launcher uses.\n";

// The text without leading and trailing spaces, tabs, carriage returns and
// line feeds.
std::string Trim(std::string_view text);
// The pieces between the separators (one more than there are separators).
std::vector<std::string> SplitOn(std::string_view text, char separator);
// Reads a whole file, dropping a leading UTF-8 byte order mark; false only
// when the file cannot be opened (out is then unchanged).
bool ReadFileUtf8(const std::string& path, std::string& out);
// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::u16string Widen(std::string_view text);
// Writes a whole file through name + ".part" and a rename, so a failure
// leaves the old file whole. True when every byte was written and renamed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace launcher

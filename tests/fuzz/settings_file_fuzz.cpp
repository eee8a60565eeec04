// The settings file: its values as the flag registry and the logging set-up
// read them, and the text after the launcher's kind of update.
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)rex::detail::ParseSettingsText(text, "fuzz.toml", [](const std::string&) {});
  std::string error;
  const std::vector<rex::detail::SettingsUpdate> updates = {
      {"gpu_plugin", "xenos", true}, {"log_level", "\"quoted\\\"\n", true}, {"fullscreen", "false", false}};
  const auto updated = rex::detail::UpdatedSettingsText(text, "fuzz.toml", updates, error);
  if (updated) {
    // An update gives valid TOML holding the new values.
    bool seen_plugin = false;
    for (const auto& value : rex::detail::ParseSettingsText(*updated, "fuzz.toml", [](const std::string&) { std::abort(); })) {
      if (value.key == "gpu_plugin") seen_plugin = value.text == "xenos";
    }
    if (!seen_plugin) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}

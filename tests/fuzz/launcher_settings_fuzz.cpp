// The launcher's settings files as the game's menu or a hand edit left them:
// every text parses, and what it writes back reads back the same.
#include <cstdlib>
#include <string_view>

#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  launcher::Settings s;
  s.Parse(text);
  launcher::Settings back;
  back.Parse(s.Serialize(launcher::kGameSettingsHeader));
  if (back.entries.size() != s.entries.size()) std::abort();
  for (size_t i = 0; i < s.entries.size(); ++i) {
    const launcher::Entry& a = s.entries[i];
    const launcher::Entry& b = back.entries[i];
    if (a.key != b.key || a.value != b.value || a.quoted != b.quoted) std::abort();
  }
  // A value set by the program is written escaped and reads back unchanged.
  s.Set("fuzz_value", text, true);
  back.Parse(s.Serialize(""));
  const launcher::Entry* e = back.Find("fuzz_value");
  if (!e || e->value != text) std::abort();
  return 0;
}

// The achievements page's list.txt reader: any bytes give either a refusal
// (a non-empty text whose first line is not the list's) or a list with the
// online-only achievements last, no more of them than there are lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<launcher::Achievement> items;
  const bool accepted = launcher::ParseAchievementList(text, &items);
  const bool marked = text.empty() || text.substr(0, 16) == "VK8-ACHIEVEMENTS";
  if (accepted != marked) std::abort();
  if (!accepted && !items.empty()) std::abort();
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (items.size() > lines) std::abort();
  bool online = false;
  for (const launcher::Achievement& a : items) {
    if (online && !a.online_only) std::abort();
    online = a.online_only;
    // A field holds no tab or line feed, and each unit came from the text.
    if (a.name.size() + a.description.size() + a.how_to.size() > size) std::abort();
    for (const std::u16string* s : {&a.name, &a.description, &a.how_to})
      for (char16_t u : *s)
        if (u == u'\t' || u == u'\n') std::abort();
  }
  return 0;
}

// The title data block's readers: the achievement list and the icon walk.
// Any bytes give achievements no more than the block can hold and icons that
// lie inside it and begin with the PNG signature.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rex/system/achievement_manager.h"
#include "vk8/achievements/achievements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto list = rex::system::ReadTitleAchievements(data, size);
  std::size_t text_bytes = 0;
  for (const auto& a : list) text_bytes += a.name.size() + a.description.size() + a.how_to_earn.size();
  if (list.size() * 22 + text_bytes > size) std::abort();
  for (const vk8::TitleDataIcon& icon : vk8::TitleDataIcons(data, size)) {
    if (icon.size < 8 || icon.offset + icon.size > size) std::abort();
    if (data[icon.offset] != 0x89 || std::memcmp(data + icon.offset + 1, "PNG", 3) != 0) std::abort();
  }
  return 0;
}

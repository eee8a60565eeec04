// The title data block of our image: 36 achievements of our own (the
// online-only ids among them) with a PNG icon each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamefolder {

// The block as it lies at rex::system::kTitleDataAddress.
std::vector<uint8_t> AchievementTitleData();

// The name of achievement `index` + 1 (0 to 35; "" past them).
const char* AchievementName(uint32_t index);

// The text id of the message that says achievement `index` + 1 is unlocked
// (the result screen's message list shows it): the first word of its
// definition record.
inline constexpr int32_t kAchievementMessageText = 9060001;
inline constexpr int32_t AchievementMessageText(uint32_t index) { return kAchievementMessageText + int32_t(index); }
// The message's words.
std::string AchievementMessage(uint32_t index);

}  // namespace gamefolder

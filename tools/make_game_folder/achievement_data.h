// The title data block of our image: 36 achievements of our own (the
// online-only ids among them) with a PNG icon each.
#pragma once

#include <cstdint>
#include <vector>

namespace gamefolder {

// The block as it lies at rex::system::kTitleDataAddress.
std::vector<uint8_t> AchievementTitleData();

}  // namespace gamefolder

// The list of a user's add-on packs: which numbered packs are installed and
// a content descriptor for each, filled by a listing of the user's content.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kAddOnPackFlagCount = 36;
inline constexpr int kAddOnDescriptorCount = 64;
inline constexpr uint32_t kContentDescriptorSize = 308;

struct AddOnContentList {
  be<uint32_t> state;      // 0 idle, 1 listing requested, 2 waiting for the listing
  be<uint32_t> stepCount;  // steps taken since the last start
  be<int32_t> userIndex;   // the user whose packages are listed
  uint8_t packPresent[kAddOnPackFlagCount];
  uint8_t descriptorPresent[kAddOnDescriptorCount];
  uint8_t descriptors[kAddOnDescriptorCount][kContentDescriptorSize];
};
static_assert(sizeof(AddOnContentList) == 19824);
static_assert(offsetof(AddOnContentList, userIndex) == 8);
static_assert(offsetof(AddOnContentList, packPresent) == 12);
static_assert(offsetof(AddOnContentList, descriptorPresent) == 48);
static_assert(offsetof(AddOnContentList, descriptors) == 112);

// The one list, in the save layer's own data area.
inline constexpr uint32_t kAddOnContentList = kSaveDataBlock;

// Puts the list back to idle for a user: state, step count and both flag
// sets 0, the user index stored; the descriptors stay.
void ResetSaveRecordA(uint32_t list, int32_t user);

}  // namespace game

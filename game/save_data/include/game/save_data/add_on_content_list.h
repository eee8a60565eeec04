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

// ContentDescriptor: a listed package as the content calls take it.
struct ContentDescriptor {
  be<uint32_t> device;
  be<uint32_t> contentType;  // 2
  be<uint16_t> displayName[128];
  char fileName[44];
};
static_assert(sizeof(ContentDescriptor) == kContentDescriptorSize);
static_assert(offsetof(ContentDescriptor, displayName) == 8);
static_assert(offsetof(ContentDescriptor, fileName) == 264);

// The one list, in the save layer's own data area (the notification pump
// resets it as the SaveUserRecord).
inline constexpr uint32_t kAddOnContentList = kSaveDataBlock;
inline constexpr uint32_t kAddOnContentType = 2;

// The listing's buffers, in its own data block (kAddOnListingDataBlock):
// the item count the listing stores, its request handle and up to 100
// listed items (the file layer's enumeration entries).
inline constexpr int32_t kAddOnListingCapacity = 100;
inline constexpr uint32_t kAddOnListingCount = kAddOnListingDataBlock;
inline constexpr uint32_t kAddOnListingHandle = kAddOnListingDataBlock + 4;
inline constexpr uint32_t kAddOnListingItems = kAddOnListingDataBlock + 0x10;
inline constexpr uint32_t kAddOnListingItemSize = 304;
static_assert(kAddOnListingItems + kAddOnListingCapacity * kAddOnListingItemSize <=
              kAddOnListingDataBlock + kOwnDataBlockSize);

// Puts the list back to idle for a user: state, step count and both flag
// sets 0, the user index stored; the descriptors stay.
void ResetSaveRecordA(uint32_t list, int32_t user);
// Requests a listing: -1 (nothing changed) unless the list is idle, else 0
// with the step count and both flag sets cleared.
int32_t ResetSaveRecordB(uint32_t list);
// One step of a listing: 1 when there is nothing more to do, 0 while the
// listing runs.
uint32_t SaveDataFileStep(uint32_t list);
// The pack index 0 to 35 a wide display name names, or -1; the name is read
// within its 128 units.
int32_t ParsePackNumber(uint32_t list, uint32_t name);

}  // namespace game

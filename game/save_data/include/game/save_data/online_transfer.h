// The online save transfer: one object that sends a save stream's bytes to
// the signed-in user's online storage (upload) or fetches them back from a
// player's, given by its 64-bit id (download); a per-frame poll and the
// final status. The console's online storage finishes the request on its
// own and writes the overlapped block, the buffer and the result block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_data/save_data_area.h"
#include "game/support/guest.h"

namespace game {

struct OnlineTransfer {
  be<uint32_t> busy;          // 1 while a transfer is in flight
  be<uint32_t> kind;          // of the transfer in flight: 0 upload, 1 download
  be<uint32_t> itemValue;     // selects the item together with the name
  be<uint32_t> user;          // console user index making the request
  be<uint64_t> ownerId;       // whose copy a download fetches
  be<uint32_t> itemValueCopy; // passed to the path builder by address
  be<uint16_t> itemName[256]; // wide, zero-terminated
  char path[512];             // built by the platform
  be<uint32_t> pathSize;
  uint8_t overlapped[28];     // its first word: the request status, 997 while pending
  be<uint32_t> buffer;
  be<uint32_t> count;         // upload: bytes to send; download: the buffer's capacity
  uint8_t resultBlock[20];
  uint8_t unused1112[120];
};
static_assert(sizeof(OnlineTransfer) == 1232);
static_assert(offsetof(OnlineTransfer, ownerId) == 16);
static_assert(offsetof(OnlineTransfer, itemValueCopy) == 24);
static_assert(offsetof(OnlineTransfer, itemName) == 28);
static_assert(offsetof(OnlineTransfer, path) == 540);
static_assert(offsetof(OnlineTransfer, pathSize) == 1052);
static_assert(offsetof(OnlineTransfer, overlapped) == 1056);
static_assert(offsetof(OnlineTransfer, buffer) == 1084);
static_assert(offsetof(OnlineTransfer, count) == 1088);
static_assert(offsetof(OnlineTransfer, resultBlock) == 1092);
static_assert(offsetof(OnlineTransfer, unused1112) == 1112);
static_assert(kOnlineTransferAddress + sizeof(OnlineTransfer) <= kSaveDataAreaEnd);

inline constexpr uint32_t kOnlineTransferPathRoom = 512;
// The game's fixed wide item name of the race data (image data, after the
// slot texts).
inline constexpr uint32_t kOnlineTransferItemName = kSaveTextsEnd + 0x40;
inline constexpr uint32_t kOnlineTransferItemNameRoom = 0x30;
inline constexpr uint32_t kOnlineTransferFacility = 1;

uint32_t InitContentRequestBlocks(uint32_t transfer);
uint32_t BuildOnlinePathForUser(uint32_t transfer);
uint32_t BuildOnlinePathForOwner(uint32_t transfer);
// 0 when the request is under way, else the platform's code (idle).
uint32_t StartOnlineUpload(uint32_t transfer);
uint32_t StartOnlineDownload(uint32_t transfer);
// 0 while the transfer is in flight, 1 otherwise.
uint32_t PollOnlineTransfer(uint32_t transfer);
// The last transfer's final status, 0 on success.
int32_t FinishOnlineTransfer(uint32_t transfer);

// The object set up as before the game starts.
void OnlineTransferInitialiser();

}  // namespace game

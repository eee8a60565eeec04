// Sound banks registered with the sound system.
//
// This build has no bank registry yet: a registered bank is only listed (its
// header and data addresses) so that the registry can take it up later, and
// unregistering takes the bank listed last off the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kMaxSoundBanks = 16;

struct SoundBankEntry {
  be<uint32_t> header;
  be<uint32_t> data;
};
struct SoundBankList {
  be<uint32_t> count;
  SoundBankEntry banks[kMaxSoundBanks];
};
static_assert(sizeof(SoundBankList) == 4 + 8 * kMaxSoundBanks);

// Guest address of the list.
uint32_t SoundBankListAddress();

// Registers the bank given by its header and its data; the bank's index, or
// -1 when the list is full.
int32_t SndRegisterBank(uint32_t header, uint32_t data, uint32_t flags);
// Takes the bank registered last off the list: 0, or 0x80000016 when no
// bank is registered.
int32_t SndUnregisterBank();
// Empties the list (the registry's shut-down).
void ClearSoundBankList();

}  // namespace game

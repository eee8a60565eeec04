/*
 * Keeps header and data address pairs of sound banks in a fixed guest-memory list, added and
 * removed at its end.
 */
#include "game/sound/sound_banks.h"

#include "game/sound/sound_data.h"

namespace game {

uint32_t SoundBankListAddress() { return kSoundBankListAddress; }

int32_t SndRegisterBank(uint32_t header, uint32_t data, uint32_t) {
  auto list = GuestRef<SoundBankList>(SoundBankListAddress());
  const uint32_t index = list->count;
  if (index >= kMaxSoundBanks) return -1;
  list->banks[index].header = header;
  list->banks[index].data = data;
  list->count = index + 1;
  return int32_t(index);
}

int32_t SndUnregisterBank() {
  auto list = GuestRef<SoundBankList>(SoundBankListAddress());
  const uint32_t count = list->count;
  // A count above kMaxSoundBanks is refused too, since count - 1 could then index outside banks.
  if (count == 0 || count > kMaxSoundBanks) return int32_t(0x80000016u);
  list->banks[count - 1] = {};
  list->count = count - 1;
  return 0;
}

// Old entries stay in banks until SndRegisterBank overwrites them.
void ClearSoundBankList() { GuestRef<SoundBankList>(SoundBankListAddress())->count = 0; }

}  // namespace game

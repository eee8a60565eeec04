#include "game/sound/sound_banks.h"

#include "rex/memory/guest_heap.h"

namespace game {

uint32_t SoundBankListAddress() {
  static const uint32_t list = rex::memory::AllocateGuestData(sizeof(SoundBankList));
  return list;
}

int32_t SndRegisterBank(uint32_t header, uint32_t data, uint32_t) {
  auto list = GuestRef<SoundBankList>(SoundBankListAddress());
  const uint32_t index = list->count;
  if (index >= kMaxSoundBanks) return -1;
  list->banks[index].header = header;
  list->banks[index].data = data;
  list->count = index + 1;
  return int32_t(index);
}

}  // namespace game

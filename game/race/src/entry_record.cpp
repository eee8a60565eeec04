#include "game/race/entry_record.h"

#include "game/support/guest.h"

namespace game {

void ClearEntryRecord(uint32_t entry) {
  for (uint32_t word : {0u, 4u, 8u, 12u, 20u, 24u, 28u, 32u, 36u, 40u, 48u, 52u, 56u, 60u, 64u, 108u, 112u, 116u}) {
    Store<uint32_t>(entry + word, 0);
  }
}

}  // namespace game

/*
 * Sums the record counts over a linked chain of blocks; an empty chain gives 0.
 */
#include "game/audio_control/record_chain.h"

#include "game/data_tables/record_block.h"

namespace game {

uint32_t CountChainRecords(uint32_t view) {
  uint32_t total = 0;
  for (uint32_t b = view; b != 0; b = GuestRef<RecordBlock>(b)->next) total += GuestRef<RecordBlock>(b)->recordCount;
  return total;
}

}  // namespace game

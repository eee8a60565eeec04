/*
 * Zeroes a record's first 32-bit word and returns the record's address.
 */
#include "game/scene/record_headers.h"

#include "game/support/guest.h"

namespace game {

uint32_t ClearTwoWordHeader(uint32_t record) {
  Store<uint32_t>(record, 0);
  return record;
}

}  // namespace game

/*
 * Zeroes the words at +4, +8 and +12; +0 stays untouched.
 */
#include "game/online_screens/flow_record.h"

#include "game/support/guest.h"

namespace game {

void ClearFlowRecordWords(uint32_t record) {
  for (uint32_t word = 1; word <= 3; ++word) Store<uint32_t>(record + 4 * word, 0);
}

}  // namespace game

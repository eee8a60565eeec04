/*
 * Resets screen records in guest memory by zeroing their 32-bit words; two of the three resets
 * then store a non-zero value in the second word.
 */
#include "game/online_screens/screen_records.h"

#include <fmt/format.h>

#include "game/online_screens/online_result_screen.h"
#include "game/support/call_trace.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

void ClearWords(uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Store<uint32_t>(first + 4 * i, 0);
}

}  // namespace

void ClearOnlineScreenStateB(uint32_t record) {
  ClearWords(record, 10);
  // Has to follow the clearing, which also covers offset 4.
  Store<uint32_t>(record + 4, 1);
}

void ClearOnlineScreenState(uint32_t record) {
  ClearWords(record, 10);
  Store<uint32_t>(record + 4, 2);
}


}  // namespace game

namespace game {

void ClearScreenListStateB(uint32_t record) {
  // Clears 44 words and leaves the one at offset 0.
  for (uint32_t offset = 4; offset <= 176; offset += 4) Store<uint32_t>(record + offset, 0);
}

}  // namespace game


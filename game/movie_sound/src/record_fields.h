// Small helpers of the records that own other records.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The field's value, the field cleared first (a part is released only after
// its owner no longer names it).
inline uint32_t TakeRecordField(be<uint32_t>& field) {
  const uint32_t value = field;
  field = 0;
  return value;
}

}  // namespace game

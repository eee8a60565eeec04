// Small accessors of the UI runtime's object core that other subsystems use
// on their own records.
#pragma once

#include <cstdint>

namespace game {

// Stores the value in the object's word +4.
void SetFieldAt4(uint32_t object, int32_t value);

}  // namespace game

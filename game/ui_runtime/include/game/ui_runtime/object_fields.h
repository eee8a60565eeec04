// Small accessors of the UI runtime's object core that other subsystems use
// on their own records.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kSetFieldAt4Address = 0x8215B888;
inline constexpr uint32_t kAdvancePointer56Address = 0x8215F3B0;

// Stores the value in the object's word +4.
void SetFieldAt4(uint32_t object, int32_t value);
// The address 56 bytes on (the name text of an online player record).
uint32_t AdvancePointer56(uint32_t address);

void RegisterObjectFieldRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

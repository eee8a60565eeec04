// The script runtime's bounded array iterator {word, base, index, bound}
// (game/ui_runtime/pool_containers.h) and its advance.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kAdvanceBoundedIteratorAddress = 0x821762A8;

// The result is a copy of the iterator with index + n; traps when the bound
// is below the new index.
uint32_t AdvanceBoundedIterator(uint32_t result, uint32_t iterator, uint32_t n);
// The same; false when it trapped (the callers then write nothing).
bool AdvanceBoundedChecked(uint32_t result, uint32_t iterator, uint32_t n);

void RegisterBoundedIteratorRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

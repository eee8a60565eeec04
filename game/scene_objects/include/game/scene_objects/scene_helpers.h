// Matrix and distance helpers of the scene object types. Any thread.
#pragma once

#include <cstdint>

namespace game {

// out = the transpose of m's upper-left 3 x 3 block, fourth row and column
// Z with O in the corner (the rotation that turns a model to the viewer).
void BuildRotationOnlyMatrix(uint32_t out, uint32_t m);
// The value a placed model is ranked by: the far value F beyond the model
// entry's radius from the clock's viewer, else (base + C1) - d^2 x C2.
float ModelDistancePriority(uint32_t entry, uint32_t point, uint32_t clock);

// Word stores of neighbouring code the set uses on the stamped position
// table: `word` at `address`, and 0 into the first word of `record`.
void StoreWordAt(uint32_t address, uint32_t word);
void ClearFirstWord(uint32_t record);

// The scene objects' one global flag byte (0 at start), which the flows set
// to 1 while a showcase or effect phase runs: its address, and its store
// (the low 8 bits of value; returns value).
uint32_t SceneFlagByte();
uint32_t SetSceneFlagByte(uint32_t value);

}  // namespace game

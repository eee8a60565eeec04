// Small routines of the front-end services: the clearing of a record-table
// set, the text ids of an event record's major number and kind, and the
// deleting destructor of the progress block's class (the screen object's is
// DestroyScreenObject; the vibration stop is StopPadVibration, with the
// option application).
#pragma once

#include <cstdint>

#include "game/front_end/record_tables.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Every byte of the set zero: no chains, no counts.
void ClearRecordTableSet(uint32_t set);

// The text id of an event's major number 1 to 8 and of its kind 1 to 5; -1
// for any other value.
int32_t EventMajorTextId(int32_t n);
int32_t EventKindTextId(int32_t n);

// The progress block's class (ours): slot 0 its deleting destructor, which
// stores the class back, frees the block when bit 0 of `flags` is set and
// returns it.
uint32_t ProgressBlockClassTable();
uint32_t DestroyProgressBlock(uint32_t block, uint32_t flags);

void WriteFrontEndUtilityClassTables();
void RegisterFrontEndUtilityRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

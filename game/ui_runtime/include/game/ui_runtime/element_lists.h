// Element lists: pool lists of 12-byte nodes holding object addresses (the
// movie host's id watchers), disposed of by destroying each element (slot 0
// with 0) and handing it back to its owner (the owner's slot 2); and the
// small routines of the display-object table (DisplayObjectTable) that the
// image's class tables reach.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kElementListEraseAddress = 0x8215FD70;
inline constexpr uint32_t kForEachReleaseElementAddress = 0x8215FBB0;
inline constexpr uint32_t kReleaseElementFunctorAddress = 0x8215F2C8;
inline constexpr uint32_t kRemoveFinishedElementsAddress = 0x82160138;
inline constexpr uint32_t kFinishedElementFunctorAddress = 0x8215F260;
inline constexpr uint32_t kRemoveElementsWithIdAddress = 0x82160200;
inline constexpr uint32_t kElementIdFunctorAddress = 0x8215F330;
inline constexpr uint32_t kDestroyAllocatorBlocksAddress = 0x8215F5E8;
inline constexpr uint32_t kSetWordInArray20Address = 0x8215F6B8;
inline constexpr uint32_t kAppendWordToArray28Address = 0x8215F728;
inline constexpr uint32_t kGetFieldAt32Address = 0x8215F748;
inline constexpr uint32_t kEmptyRoutineAddress = 0x8215BAF4;

inline constexpr uint32_t kDisplayObjectTableClass = 0x82010B60;
inline constexpr uint32_t kDisplayObjectTableBaseClass = 0x82010B18;

// Unlinks and frees one node; the result is the following node.
uint32_t ElementListErase(uint32_t result, uint32_t list, uint32_t iterator);
// ForEachWatcher: the release function object {owner} on every element of
// [first, last); the result is the function object.
uint32_t ForEachReleaseElement(uint32_t result, uint32_t first, uint32_t last, uint32_t functor);
void ReleaseElementFunctor(uint32_t functor, uint32_t element);
// RemoveWatchersIf with the finished test {display object, owner}.
void RemoveFinishedElements(uint32_t list, uint32_t functor);
uint32_t FinishedElementFunctor(uint32_t functor, uint32_t element);
// RemoveWatchersIf with the identifier test {owner, identifier}.
void RemoveElementsWithId(uint32_t list, uint32_t functor);
uint32_t ElementIdFunctor(uint32_t functor, uint32_t element);

// DestroyDisplayObjectTable: the list, first and second arrays back to the
// allocator (its slot 2), then the base class table.
uint32_t DestroyAllocatorBlocks(uint32_t table);
// SetCurrentTableWord: current[index] = word; an index at or past the
// table's n writes nothing (logged once).
void SetWordInArray20(uint32_t table, uint32_t index, uint32_t word);
// AppendTableWord: list[count] = word, count + 1; a full list (count n)
// writes nothing (logged once). Returns the count.
uint32_t AppendWordToArray28(uint32_t table, uint32_t word);
uint32_t GetFieldAt32(uint32_t object);
void EmptyRoutine();

void RegisterElementListRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

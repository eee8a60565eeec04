// The 28-byte string record shared by the heap string (storage from
// operator new; the runtime library's exception messages) and the pool
// string (storage from the UI pool; the script runtime's names and texts).
// Texts up to 15 bytes live in the record's inline buffer; longer ones in a
// block of capacity + 1 bytes. The text is always followed by a zero byte.
//
// Texts come from movie scripts (outside input): lengths and capacities are
// computed in 64 bits, a length past the largest size raises the length
// error with the string unchanged, and a failed pool allocation raises it
// before the old text is given up.
#pragma once

#include <cstdint>
#include <string>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

struct PoolString {
  be<uint32_t> allocator;  // no routine reads or writes it
  uint8_t buffer[16];      // the text while the capacity is below 16, else word 0 = its block
  be<uint32_t> length;
  be<uint32_t> capacity;   // not counting the zero byte; 15 while inline
};
static_assert(sizeof(PoolString) == 28);
static_assert(offsetof(PoolString, buffer) == 4);
static_assert(offsetof(PoolString, length) == 20);
static_assert(offsetof(PoolString, capacity) == 24);

inline constexpr uint32_t kInlineStringCapacity = 15;
// A count that stands for "to the end".
inline constexpr uint32_t kWholeString = 0xFFFFFFFF;
// The heap string's largest length.
inline constexpr uint32_t kHeapStringMaxSize = 0xFFFFFFFE;

inline constexpr uint32_t kStringTidyAddress = 0x8215C298;
inline constexpr uint32_t kPoolStringTidyAddress = 0x8215C760;
inline constexpr uint32_t kStringDestroyAddress = 0x8215CAC8;
inline constexpr uint32_t kStringGrowAddress = 0x8215CD10;
inline constexpr uint32_t kPoolStringReallocAddress = 0x8215C968;
inline constexpr uint32_t kStringAssignSubAddress = 0x8215D288;
inline constexpr uint32_t kPoolStringAssignSubAddress = 0x8215D568;
inline constexpr uint32_t kReturnEmptyPoolStringAddress = 0x8215D428;
inline constexpr uint32_t kReturnConstPoolStringAAddress = 0x8215DF28;
inline constexpr uint32_t kReturnConstPoolStringBAddress = 0x8215DF60;
inline constexpr uint32_t kPoolStringGrowAddress = 0x8215CED8;
inline constexpr uint32_t kStringReallocAddress = 0x8215C7D0;
inline constexpr uint32_t kStringEraseAddress = 0x8215C6A0;
inline constexpr uint32_t kStringCompareTextAddress = 0x8215BA08;
inline constexpr uint32_t kPoolStringAssignCStrAddress = 0x8215DEB0;
inline constexpr uint32_t kPoolStringAssignTextAddress = 0x8215D650;
inline constexpr uint32_t kStringAssignTextAddress = 0x8215D460;
inline constexpr uint32_t kPoolStringAppendSubAddress = 0x821644C8;
inline constexpr uint32_t kPoolStringConcatTextAddress = 0x821664E0;
inline constexpr uint32_t kPoolStringConcatAddress = 0x82166550;

// Where the text of a string of either kind lies.
uint32_t StringData(uint32_t s);
// The text of a string of either kind, for host code (logs, tests).
std::string StringText(uint32_t s);
// The pool string's largest length: free bytes - 1, at least 1.
uint64_t PoolStringMaxSize();

// Back to the empty inline form; with `built` set a text block is given up
// first, keeping its first n bytes inline.
void StringTidy(uint32_t s, uint32_t built, uint32_t n);
void PoolStringTidy(uint32_t s, uint32_t built, uint32_t n);
void StringDestroy(uint32_t s);
// Room for n bytes (the length is the caller's to set): 1 when n is above 0.
uint32_t StringGrow(uint32_t s, uint32_t n, uint32_t trim);
uint32_t PoolStringGrow(uint32_t s, uint32_t n, uint32_t trim);
// Moves the text into a new block for n bytes, keeping its first k.
void StringRealloc(uint32_t s, uint32_t n, uint32_t k);
void PoolStringRealloc(uint32_t s, uint32_t n, uint32_t k);
// Assigns `count` bytes of `source` from `position` (kWholeString: the rest).
uint32_t StringAssignSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count);
uint32_t PoolStringAssignSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count);
// Constructors of a pool string returned by value: empty, the null value's
// type name (NullToScriptString), the undefined value's
// (UndefinedToScriptString).
uint32_t ReturnEmptyPoolString(uint32_t result);
uint32_t ReturnConstPoolStringA(uint32_t result);
uint32_t ReturnConstPoolStringB(uint32_t result);
// Removes up to `count` bytes at `position` (either kind).
uint32_t StringErase(uint32_t s, uint32_t position, uint32_t count);
// StringCompare: compares `count` bytes of s from `position` with a text (either kind):
// the first byte difference, else -1, 0 or 1 by the lengths.
int32_t StringCompareText(uint32_t s, uint32_t position, uint32_t count, uint32_t text, uint32_t text_length);
// Constructs a pool string holding a zero-terminated text.
uint32_t PoolStringAssignCStr(uint32_t s, uint32_t text);
// Assigns `count` bytes at `text` (which may lie in the string's own text).
uint32_t PoolStringAssignText(uint32_t s, uint32_t text, uint32_t count);
// The heap string's assignment of `count` bytes at `text`.
uint32_t StringAssignText(uint32_t s, uint32_t text, uint32_t count);
// Appends `count` bytes of `source` from `position` (kWholeString: the
// rest); the source may be the string itself. A position past the source's
// length raises the out-of-range error, a result past the largest size the
// length error, each with the string unchanged.
uint32_t PoolStringAppendSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count);
// Constructs `result` holding the zero-terminated text followed by the
// string, or the two strings one after the other; on an error nothing of
// the result is kept.
uint32_t PoolStringConcatText(uint32_t result, uint32_t text, uint32_t s);
uint32_t PoolStringConcat(uint32_t result, uint32_t a, uint32_t b);

void RegisterPoolStringRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

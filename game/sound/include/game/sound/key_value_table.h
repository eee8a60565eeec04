// The key/value table that the sound configuration is read through: up to
// 127 entries of a text whose lines hold a key, a "=" and values, with typed
// lookups by key. The table lies in guest memory; its entries point into the
// text, which is re-read on every lookup and only ever within the heap
// block that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kKeyValueEntries = 128;
inline constexpr uint32_t kKeyValueKeySize = 32;
inline constexpr uint32_t kKeyValueScratchSize = 512;

struct KeyValueEntry {
  char key[kKeyValueKeySize];
  be<uint32_t> line;
  be<int32_t> valueCount;
};
static_assert(sizeof(KeyValueEntry) == 40);

struct KeyValueTable {
  KeyValueEntry entries[kKeyValueEntries];
  char scratch[kKeyValueScratchSize];
  be<int32_t> count;
};
static_assert(sizeof(KeyValueTable) == 5636);
static_assert(offsetof(KeyValueTable, scratch) == 5120);

// ParseKeyLine's results.
inline constexpr int32_t kKeyLineAdded = 0;      // added, or a line without a field
inline constexpr int32_t kKeyLineDuplicate = 1;  // the key is in the table already
inline constexpr int32_t kKeyLineNotKey = 2;     // no key line (or a key of over 31 characters)
inline constexpr int32_t kKeyLineFull = 3;       // a 128th key: the table is full

uint32_t LoadKeyValueTable(uint32_t table, uint32_t text, std::string_view end_marker);
void ParseKeyLines(uint32_t table, uint32_t text, std::string_view end_marker);
int32_t ParseKeyLine(uint32_t table, uint32_t line);
int32_t ReadLineField(uint32_t table, uint32_t line, int32_t n, uint32_t out);
uint32_t FindKeyEntry(uint32_t table, std::string_view key);
int32_t HasKey(uint32_t table, std::string_view key);
int32_t GetValueCount(uint32_t table, std::string_view key);
// The table's scratch buffer holding the value text, or 0 for a missing key.
uint32_t GetValueText(uint32_t table, std::string_view key, int32_t n);
int32_t GetValueInt(uint32_t table, std::string_view key, int32_t n);
float GetValueFloat(uint32_t table, std::string_view key, int32_t n);
// Whether the last parse met a 128th key.
bool KeyValueTableOverflowed(uint32_t table);

}  // namespace game

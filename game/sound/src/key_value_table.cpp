/*
 * Reads configuration text with lines such as "gain = 1.0, 2.0" into a table of keys, and looks
 * values up by key. Apart from the key, an entry keeps only the address of its line and a value
 * count, so lookups read the original text again and it must stay in place unchanged.
 * ParseKeyLines records where the text's heap block ends, and character reads stop there. Fields
 * pass through the table's one scratch buffer, so a returned string lasts only until the next
 * parse or value lookup on that table.
 */
#include "game/sound/key_value_table.h"

#include <spdlog/logger.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "console/heap.h"
#include "game/support/log.h"

namespace game {

namespace {

// Where each table's text ends (the end of the heap block holding it), and
// whether its last parse met a 128th key. Main thread only, like the tables.
struct TextBounds {
  uint64_t end = 0;
  bool overflowed = false;
};
std::unordered_map<uint32_t, TextBounds>& TableBounds() {
  static std::unordered_map<uint32_t, TextBounds> bounds;
  return bounds;
}

// A character of the text, -1 past its block.
int TextChar(const TextBounds& bounds, uint64_t address) {
  // -1 cannot be confused with a byte value. The address is 64 bits wide, so a block that ends at
  // the top of the 32-bit range does not make it wrap.
  if (address >= bounds.end) return -1;
  return Load<uint8_t>(uint32_t(address));
}

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == ','; }
bool EndsField(int c) { return c == -1 || IsSeparator(c) || c == '\r' || c == '\n'; }
bool EndsLine(int c) { return c == -1 || c == '\r' || c == '\n'; }

void WarnConfig(std::string_view what, uint32_t address) {
  if (auto* log = CoreLogger()) log->warn("[sound] configuration text at {:08X}: {}", address, what);
}

GuestRef<KeyValueTable> Table(uint32_t table) { return GuestRef<KeyValueTable>(table); }
uint32_t Scratch(uint32_t table) { return table + uint32_t(offsetof(KeyValueTable, scratch)); }

}  // namespace

uint32_t LoadKeyValueTable(uint32_t table, uint32_t text, std::string_view end_marker) {
  Table(table)->count = 0;
  TableBounds()[table] = {};
  if (text != 0 && !end_marker.empty()) ParseKeyLines(table, text, end_marker);
  return table;
}

// Reads lines until the end marker, the end of the block or the first line that ParseKeyLine does
// not accept. Keys added before that point stay in the table.
void ParseKeyLines(uint32_t table, uint32_t text, std::string_view end_marker) {
  Table(table)->count = 0;
  TextBounds& bounds = TableBounds()[table];
  bounds = {};
  console::HeapExtent extent;
  if (!console::FindHeapExtent(text, extent)) {
    WarnConfig("no heap block holds it; nothing is read", text);
    return;
  }
  bounds.end = uint64_t(extent.start) + extent.size;
  uint64_t line = text;
  for (;;) {
    if (line >= bounds.end) {
      WarnConfig("no end marker: the text ends at the end of its block", text);
      return;
    }
    bool marker = true;
    for (std::size_t i = 0; marker && i < end_marker.size(); ++i) {
      // Only the start of the line is compared, so text after the marker does not matter. The cast
      // makes bytes above 127 match the unsigned values from TextChar.
      marker = TextChar(bounds, line + i) == static_cast<unsigned char>(end_marker[i]);
    }
    if (marker) return;
    const int32_t result = ParseKeyLine(table, uint32_t(line));
    if (result == kKeyLineFull) bounds.overflowed = true;
    // Blank and comment lines also report kKeyLineAdded and so do not end the table; a duplicate
    // key or a malformed line does.
    if (result != kKeyLineAdded) return;
    while (line < bounds.end && TextChar(bounds, line) != '\n') ++line;
    ++line;
  }
}

// Copies field n of a line, counted from 0. In "gain = 1.0, 2.0 / note", field 0 is the key, 1 the
// equals sign, 2 and 3 are the values, and 4 returns 0, because a slash at the start of a field
// ends the line. A slash inside a field is kept.
int32_t ReadLineField(uint32_t table, uint32_t line, int32_t n, uint32_t out) {
  Store<uint8_t>(out, 0);
  if (n < 0) return 0;
  const TextBounds bounds = TableBounds()[table];
  uint64_t at = line;
  for (int32_t k = 0;; ++k) {
    while (IsSeparator(TextChar(bounds, at))) ++at;
    const int c = TextChar(bounds, at);
    if (EndsLine(c) || c == '/') return 0;
    uint32_t length = 0;
    for (; !EndsField(TextChar(bounds, at)); ++at, ++length) {
      if (k == n && length < kKeyValueScratchSize - 1) Store<uint8_t>(out + length, uint8_t(TextChar(bounds, at)));
    }
    if (k == n) {
      if (length > kKeyValueScratchSize - 1) {
        WarnConfig("a field of more than 511 characters is cut", line);
        length = kKeyValueScratchSize - 1;
      }
      Store<uint8_t>(out + length, 0);
      return 1;
    }
  }
}

int32_t ParseKeyLine(uint32_t table, uint32_t line) {
  auto t = Table(table);
  const uint32_t scratch = Scratch(table);
  Store<uint8_t>(scratch, 0);
  const TextBounds bounds = TableBounds()[table];
  uint64_t at = line;
  while (IsSeparator(TextChar(bounds, at))) ++at;
  const int first = TextChar(bounds, at);
  if (EndsLine(first) || first == '/') return kKeyLineAdded;
  uint32_t length = 0;
  for (; !EndsField(TextChar(bounds, at)); ++at, ++length) {
    if (length < kKeyValueKeySize) Store<uint8_t>(scratch + length, uint8_t(TextChar(bounds, at)));
  }
  if (length >= kKeyValueKeySize) {
    WarnConfig("a key of more than 31 characters ends the table", line);
    Store<uint8_t>(scratch, 0);
    return kKeyLineNotKey;
  }
  Store<uint8_t>(scratch + length, 0);
  char key[kKeyValueKeySize];
  // The key moves to a local buffer because ReadLineField reuses scratch for the fields that
  // follow.
  std::memcpy(key, GuestToHost(scratch), length + 1);
  if (FindKeyEntry(table, key) != 0) return kKeyLineDuplicate;
  const int32_t count = t->count;
  // The entry is filled in past the current count and becomes visible only when the count is
  // raised at the end, so a line given up halfway adds no key.
  KeyValueEntry& entry = t->entries[count];
  std::memcpy(entry.key, key, length + 1);
  entry.line = line;
  // The equals sign must be a field of its own: "gain=1" is read as a single key with no second
  // field, and such a line ends the table.
  if (ReadLineField(table, line, 1, scratch) != 1 || std::strcmp(reinterpret_cast<const char*>(GuestToHost(scratch)), "=") != 0) {
    return kKeyLineNotKey;
  }
  int32_t values = 0;
  while (ReadLineField(table, line, values + 2, scratch) == 1) ++values;
  entry.valueCount = values;
  if (count + 1 >= int32_t(kKeyValueEntries)) {
    WarnConfig("a 128th key: the table holds 127", line);
    return kKeyLineFull;
  }
  t->count = count + 1;
  return kKeyLineAdded;
}

uint32_t FindKeyEntry(uint32_t table, std::string_view key) {
  auto t = Table(table);
  const int32_t count = t->count;
  for (int32_t i = 0; i < count && i < int32_t(kKeyValueEntries); ++i) {
    const char* entry = t->entries[i].key;
    // Comparing the lengths first keeps a key from matching a longer one that begins with it.
    if (strnlen(entry, kKeyValueKeySize) == key.size() && std::memcmp(entry, key.data(), key.size()) == 0) {
      return table + uint32_t(i * sizeof(KeyValueEntry));
    }
  }
  return 0;
}

int32_t HasKey(uint32_t table, std::string_view key) { return FindKeyEntry(table, key) != 0 ? 1 : 0; }

int32_t GetValueCount(uint32_t table, std::string_view key) {
  const uint32_t entry = FindKeyEntry(table, key);
  return entry != 0 ? int32_t(GuestRef<KeyValueEntry>(entry)->valueCount) : -1;
}

// Returns 0 only for an unknown key; a missing value gives an empty string in scratch. Value n is
// field n + 2, and n = -1 asks for the raw text.
uint32_t GetValueText(uint32_t table, std::string_view key, int32_t n) {
  const uint32_t entry = FindKeyEntry(table, key);
  if (entry == 0) return 0;
  const uint32_t line = GuestRef<KeyValueEntry>(entry)->line;
  const uint32_t scratch = Scratch(table);
  if (n != -1) {
    ReadLineField(table, line, n + 2, scratch);
    return scratch;
  }
  // The raw value text: everything after the first "=" up to the line's end.
  const TextBounds bounds = TableBounds()[table];
  uint64_t at = line;
  while (!EndsLine(TextChar(bounds, at)) && TextChar(bounds, at) != '=') ++at;
  uint32_t length = 0;
  if (TextChar(bounds, at) == '=') {
    // For "a = b c" the raw text is the four characters " b c", with the leading space. A slash
    // does not end it, so a trailing comment is included.
    for (++at; !EndsLine(TextChar(bounds, at)) && length < kKeyValueScratchSize - 1; ++at, ++length) {
      Store<uint8_t>(scratch + length, uint8_t(TextChar(bounds, at)));
    }
  }
  Store<uint8_t>(scratch + length, 0);
  return scratch;
}

// An unknown key, a missing value and text that does not begin with a number all give 0, so
// callers that must tell them apart need HasKey or GetValueCount. Text such as "12ab" gives 12.
int32_t GetValueInt(uint32_t table, std::string_view key, int32_t n) {
  const uint32_t text = GetValueText(table, key, n);
  if (text == 0) return 0;
  return int32_t(std::strtol(reinterpret_cast<const char*>(GuestToHost(text)), nullptr, 10));
}

float GetValueFloat(uint32_t table, std::string_view key, int32_t n) {
  const uint32_t text = GetValueText(table, key, n);
  if (text == 0) return 0.0f;
  return float(std::strtod(reinterpret_cast<const char*>(GuestToHost(text)), nullptr));
}

// A table that was never parsed reports false, as the lookup creates a fresh record for it.
bool KeyValueTableOverflowed(uint32_t table) { return TableBounds()[table].overflowed; }

}  // namespace game

// Save file names: the facts a save list shows (a slot's values, the
// player's name text, the add-on packs a save needs) carried in the name of
// the save's data file, spelled in an alphabet of 81 characters that a file
// name may hold, and read back from a listing without reading the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The records whose fields the names carry. Both begin with eight bytes that
// the storage tasks fill from the package listing.
struct SaveSlotEntry {
  uint8_t present;
  uint8_t damaged;
  be<uint16_t> sizeKB;
  be<uint16_t> year;
  uint8_t month;
  uint8_t day;
  char name[33];          // the encoded slot name (30 characters and a terminator)
  uint8_t slotNumber;     // 0 to 59
  uint8_t values[4];      // each 0 to 80
  uint8_t packedValue;    // bits 0-5 and 6-7 in two name characters
  uint8_t unused47;
  be<uint32_t> word;
  char text[16];          // up to 15 characters
};
static_assert(sizeof(SaveSlotEntry) == 68);
static_assert(offsetof(SaveSlotEntry, sizeKB) == 2);
static_assert(offsetof(SaveSlotEntry, year) == 4);
static_assert(offsetof(SaveSlotEntry, month) == 6);
static_assert(offsetof(SaveSlotEntry, day) == 7);
static_assert(offsetof(SaveSlotEntry, name) == 8);
static_assert(offsetof(SaveSlotEntry, slotNumber) == 41);
static_assert(offsetof(SaveSlotEntry, values) == 42);
static_assert(offsetof(SaveSlotEntry, packedValue) == 46);
static_assert(offsetof(SaveSlotEntry, word) == 48);
static_assert(offsetof(SaveSlotEntry, text) == 52);

inline constexpr int kAddOnPackCount = 36;
inline constexpr int kSaveSummaryTextLength = 15;

struct SaveSummary {
  uint8_t valid;
  uint8_t damaged;
  be<uint16_t> sizeKB;
  be<uint16_t> year;
  uint8_t month;
  uint8_t day;
  char name[64];          // the data file's name (32 characters used)
  be<uint32_t> first;
  be<uint32_t> second;
  char text[16];          // 15 characters and a terminator
  uint8_t packs[kAddOnPackCount];  // one per add-on pack 1 to 36, 0 or 1
};
static_assert(sizeof(SaveSummary) == 132);
static_assert(offsetof(SaveSummary, name) == 8);
static_assert(offsetof(SaveSummary, first) == 72);
static_assert(offsetof(SaveSummary, second) == 76);
static_assert(offsetof(SaveSummary, text) == 80);
static_assert(offsetof(SaveSummary, packs) == 96);

// NameBits: the builders' and parsers' work record (on the guest stack).
inline constexpr uint32_t kNameBitCapacity = 256;
inline constexpr uint32_t kNameTextBytes = 64;
struct NameBits {
  uint8_t bits[kNameBitCapacity];
  char text[kNameTextBytes];
  be<uint32_t> bitCount;
};
static_assert(sizeof(NameBits) == 324);
static_assert(offsetof(NameBits, text) == 256);
static_assert(offsetof(NameBits, bitCount) == 320);
// The most name characters a bit string holds.
inline constexpr uint32_t kMaxUnpackedNameLength = kNameBitCapacity / 6;
inline constexpr uint32_t kSaveFileNameLength = 32;
inline constexpr uint32_t kSlotFileNameLength = 30;

inline constexpr uint32_t kNameAlphabetSize = 81;

uint8_t EncodeNameChar(uint32_t value);
uint32_t DecodeNameChar(uint8_t character);
uint32_t EncodeNameWord(uint32_t out, uint32_t value);
uint32_t DecodeNameWord(uint32_t result, uint32_t in);

// Bits past the bit string's 256 are dropped (appending) or read as 0.
uint32_t AppendNameTextBits(uint32_t bits, uint32_t text);
void ExtractNameTextBits(uint32_t bits, uint32_t position, uint32_t text);
void PackNameBits(uint32_t bits);
// Takes at most 42 characters of the name text.
void UnpackNameBits(uint32_t bits);

void BuildSlotFileName(uint32_t entry);
void ParseSlotFileName(uint32_t entry);
void BuildSaveFileName(uint32_t summary);
void ParseSaveFileName(uint32_t summary);

// The 64 characters of the name text table (image data).
void WriteNameTextTable();

}  // namespace game

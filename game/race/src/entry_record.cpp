/*
 * Fills a race entry from a car record, whose layout differs past the first eleven words, and
 * zeroes chosen words of an entry; both work directly on guest addresses.
 */
#include "game/race/entry_record.h"

#include <utility>

#include "game/support/guest.h"

namespace game {

namespace {

// Entry word <- car record word, beyond the first eleven.
constexpr std::pair<uint32_t, uint32_t> kEntryWords[] = {
    {44, 52},   {48, 56},   {52, 64},   {56, 68},   {60, 120},  {64, 84},   {68, 124},
    {72, 128},  {76, 132},  {80, 92},   {92, 48},   {100, 112}, {104, 116}, {108, 96},
    {112, 100}, {116, 104}, {120, 144}, {124, 148}, {128, 152}, {132, 176},
};
constexpr uint32_t kEntryHeadWords = 11;
constexpr uint32_t kEntryByte = 136;
constexpr uint32_t kCarRecordByte = 180;

}  // namespace

// Entry words 84, 88 and 96 have no source in the table, so they keep their old contents.
void CopyEntryRecord(uint32_t entry, uint32_t carRecord) {
  for (uint32_t w = 0; w < kEntryHeadWords; ++w) Store<uint32_t>(entry + 4 * w, Load<uint32_t>(carRecord + 4 * w));
  for (const auto& [to, from] : kEntryWords) Store<uint32_t>(entry + to, Load<uint32_t>(carRecord + from));
  Store<uint8_t>(entry + kEntryByte, Load<uint8_t>(carRecord + kCarRecordByte));
}

// Words 16, 44, 68 to 104 and everything from 120 up survive, so a cleared entry is not all zeros.
void ClearEntryRecord(uint32_t entry) {
  for (uint32_t word : {0u, 4u, 8u, 12u, 20u, 24u, 28u, 32u, 36u, 40u, 48u, 52u, 56u, 60u, 64u, 108u, 112u, 116u}) {
    Store<uint32_t>(entry + word, 0);
  }
}

}  // namespace game

/*
 * Turns save records into file names and back, in two layouts. A slot entry's name is written
 * field by field, with small values as single characters of an 81-character alphabet and its word
 * as eight. A save summary is first flattened into a list of bits, which is then packed six to a
 * character. Each parser reads the positions its builder wrote, so a layout change has to be made
 * on both sides. The bit form of the text also needs the guest table that WriteNameTextTable
 * fills.
 */
#include "game/save_data/save_file_names.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "game/save_data/save_data_area.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// The file-name alphabet, value 0 to 80.
constexpr std::string_view kAlphabet =
    " !#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{}~";
// DecodeNameChar relies on these characters being in ascending order, and PackNameBits on there
// being at least 64 of them, so that no six-bit value is written as DEL.
static_assert(kAlphabet.size() == kNameAlphabetSize);
constexpr uint8_t kDelete = 127;

// Our name text table: the terminator first, so that a short text comes back
// short, then the characters of player names.
constexpr char kTextTable[kNameTextTableSize + 1] =
    "\0 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
static_assert(sizeof(kTextTable) == kNameTextTableSize + 1);

NameBits& Bits(uint32_t bits) { return *GuestRef<NameBits>(bits); }

// Each bit takes a whole array element, stored as 0 or 1. At kNameBitCapacity further bits are
// dropped and the caller is not told.
void AppendBit(NameBits& b, uint8_t bit) {
  const uint32_t n = b.bitCount;
  if (n >= kNameBitCapacity) return;
  b.bits[n] = bit != 0;
  b.bitCount = n + 1;
}

// The index is checked against the array and not against bitCount: after ClearedBits, positions
// that were never appended read as 0, so a short name gives zeros.
uint8_t BitAt(const NameBits& b, uint32_t index) { return index < kNameBitCapacity && b.bits[index] != 0; }

void AppendWordBits(NameBits& b, uint32_t value) {
  for (int i = 0; i < 32; ++i) AppendBit(b, uint8_t(value >> i & 1));
}

uint32_t WordFromBits(const NameBits& b, uint32_t first) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 32; ++i) value |= uint32_t(BitAt(b, first + i)) << i;
  return value;
}

int TextTablePosition(uint8_t character) {
  for (uint32_t i = 0; i < kNameTextTableSize; ++i) {
    if (Load<uint8_t>(kNameTextTable + i) == character) return int(i);
  }
  // An unlisted character gets the terminator's code, so "A-B" comes back as "A".
  return 0;
}

// A new NameBits on the guest stack, cleared.
uint32_t ClearedBits(GuestStackFrame& frame) {
  const uint32_t bits = frame.Allocate(sizeof(NameBits));
  std::memset(GuestToHost(bits), 0, sizeof(NameBits));
  return bits;
}

}  // namespace

uint8_t EncodeNameChar(uint32_t value) { return value < kNameAlphabetSize ? uint8_t(kAlphabet[value]) : kDelete; }

// Takes the first entry not below the character, so one missing from the alphabet gets the value
// of its successor: '"' gives 2, the value of '#'. DEL gives 81, one past the last value.
uint32_t DecodeNameChar(uint8_t character) {
  if (character == kDelete) return kNameAlphabetSize;
  if (character < ' ' || character > kDelete) return 0;
  for (uint32_t value = 0; value < kNameAlphabetSize; ++value) {
    if (uint8_t(kAlphabet[value]) >= character) return value;
  }
  return kNameAlphabetSize;  // nothing above the tilde but DEL
}

// Writes four bits per character, highest first and without a terminator: 0x0000000A becomes seven
// spaces and '0', the character of value 10. Returns the address after the eight characters.
uint32_t EncodeNameWord(uint32_t out, uint32_t value) {
  for (uint32_t i = 0; i < 8; ++i) Store<uint8_t>(out + i, EncodeNameChar(value >> (28 - 4 * i) & 0xF));
  return out + 8;
}

uint32_t DecodeNameWord(uint32_t result, uint32_t in) {
  uint32_t value = 0;
  // The mask keeps an unexpected character from spilling into the digits before it: DEL, 81,
  // counts as 1.
  for (uint32_t i = 0; i < 8; ++i) value = value << 4 | (DecodeNameChar(Load<uint8_t>(in + i)) & 0xF);
  Store<uint32_t>(result, value);
  return in + 8;
}

// Does not stop at a terminator: the fixed number of characters keeps whatever follows the text at
// a fixed bit position.
uint32_t AppendNameTextBits(uint32_t bits, uint32_t text) {
  NameBits& b = Bits(bits);
  for (uint32_t i = 0; i < kSaveSummaryTextLength; ++i) {
    const int code = TextTablePosition(Load<uint8_t>(text + i));
    for (int k = 0; k < 6; ++k) AppendBit(b, uint8_t(code >> k & 1));
  }
  return kSaveSummaryTextLength;
}

// The bit index lives in guest memory at `position` and is left just past the text. `text` needs
// room for one byte more than kSaveSummaryTextLength.
void ExtractNameTextBits(uint32_t bits, uint32_t position, uint32_t text) {
  const NameBits& b = Bits(bits);
  for (uint32_t i = 0; i < kSaveSummaryTextLength; ++i) {
    uint32_t code = 0;
    for (int k = 0; k < 6; ++k) {
      const uint32_t at = Load<uint32_t>(position);
      code |= uint32_t(BitAt(b, at)) << k;
      Store<uint32_t>(position, at + 1);
    }
    Store<uint8_t>(text + i, Load<uint8_t>(kNameTextTable + code));
  }
  Store<uint8_t>(text + kSaveSummaryTextLength, 0);
}

void PackNameBits(uint32_t bits) {
  NameBits& b = Bits(bits);
  const uint32_t count = std::min<uint32_t>(b.bitCount, kNameBitCapacity);
  uint32_t length = 0;
  for (uint32_t first = 0; first < count && length < kNameTextBytes - 1; first += 6) {
    uint32_t value = 0;
    // The earliest bit becomes the highest of the six, and a short last group is filled up with
    // zeros. A summary whose first word is 1 starts with bits 100000, value 32, hence 'L'.
    for (uint32_t k = 0; k < 6; ++k) value = value << 1 | (first + k < count ? BitAt(b, first + k) : 0);
    b.text[length++] = char(EncodeNameChar(value));
  }
  b.text[length] = 0;
}

void UnpackNameBits(uint32_t bits) {
  NameBits& b = Bits(bits);
  for (uint32_t i = 0; i < kMaxUnpackedNameLength && i < kNameTextBytes && b.text[i] != 0; ++i) {
    const uint32_t value = DecodeNameChar(uint8_t(b.text[i]));
    // Same bit order as PackNameBits. Only six bits are kept, so 'm', value 64, reads as 0.
    for (int k = 5; k >= 0; --k) AppendBit(b, uint8_t(value >> k & 1));
  }
}

void BuildSlotFileName(uint32_t entry) {
  auto e = GuestRef<SaveSlotEntry>(entry);
  const uint32_t name = entry + offsetof(SaveSlotEntry, name);
  Store<uint8_t>(name + 0, 'I');
  for (uint32_t i = 0; i < 4; ++i) Store<uint8_t>(name + 1 + i, EncodeNameChar(e->values[i]));
  Store<uint8_t>(name + 5, EncodeNameChar(e->packedValue & 0x3F));
  // The byte is split into its low six and high two bits: 133 gives 5 and 2, written '&' and '#',
  // and ParseSlotFileName rebuilds 2 * 64 + 5.
  Store<uint8_t>(name + 6, EncodeNameChar(e->packedValue >> 6));
  EncodeNameWord(name + 7, e->word);
  std::memcpy(GuestToHost(name + 15), e->text, kSaveSummaryTextLength);
  Store<uint8_t>(name + kSlotFileNameLength, 0);
}

void ParseSlotFileName(uint32_t entry) {
  auto e = GuestRef<SaveSlotEntry>(entry);
  const uint32_t name = entry + offsetof(SaveSlotEntry, name);
  for (uint32_t i = 0; i < 4; ++i) e->values[i] = uint8_t(DecodeNameChar(Load<uint8_t>(name + 1 + i)));
  e->packedValue = uint8_t(DecodeNameChar(Load<uint8_t>(name + 6)) * 64 + DecodeNameChar(Load<uint8_t>(name + 5)));
  DecodeNameWord(entry + offsetof(SaveSlotEntry, word), name + 7);
  std::memcpy(e->text, GuestToHost(name + 15), kSaveSummaryTextLength);
}

void BuildSaveFileName(uint32_t summary) {
  GuestStackFrame frame;
  const uint32_t bits = ClearedBits(frame);
  auto s = GuestRef<SaveSummary>(summary);
  NameBits& b = Bits(bits);
  AppendWordBits(b, s->first);
  AppendWordBits(b, s->second);
  AppendNameTextBits(bits, summary + offsetof(SaveSummary, text));
  for (int i = 0; i < kAddOnPackCount; ++i) AppendBit(b, s->packs[i]);
  PackNameBits(bits);
  std::memcpy(s->name, b.text, sizeof(s->name));
}

void ParseSaveFileName(uint32_t summary) {
  GuestStackFrame frame;
  const uint32_t bits = ClearedBits(frame);
  auto s = GuestRef<SaveSummary>(summary);
  NameBits& b = Bits(bits);
  std::memcpy(b.text, s->name, sizeof(b.text) - 1);
  UnpackNameBits(bits);
  s->first = WordFromBits(b, 0);
  s->second = WordFromBits(b, 32);
  const uint32_t position = frame.Allocate(4);
  Store<uint32_t>(position, 64);
  ExtractNameTextBits(bits, position, summary + offsetof(SaveSummary, text));
  // The flags follow two 32-bit words and 90 bits of text, which matches BuildSaveFileName only
  // while kSaveSummaryTextLength is 15.
  for (int i = 0; i < kAddOnPackCount; ++i) s->packs[i] = BitAt(b, 154 + uint32_t(i));
}

void WriteNameTextTable() {
  std::memcpy(GuestToHost(kNameTextTable), kTextTable, sizeof(kTextTable));
}

}  // namespace game

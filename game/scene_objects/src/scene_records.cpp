/*
 * Finds the optional fields of scene records by means of a table of field descriptors. A record's
 * field bits hold an element count for each kind of field, and the fields lie packed behind the
 * fixed part in descriptor order, so a field's place is the sum of the sizes before it. Size
 * checks and lookups walk the same table up to its stored end. The image data has to be written
 * first, then the descriptors filled and the end found; until the end is stored as a valid address
 * the walks see no fields.
 */
#include "game/scene_objects/scene_records.h"

#include <cstring>

#include "game/math/math_data.h"
#include "game/support/class_table.h"

namespace game {

namespace {

auto Descriptor(uint32_t address) { return GuestRef<FlagFieldDescriptor>(address); }
uint32_t DescriptorAt(uint32_t i) { return FlagFieldDescriptorTable + i * uint32_t(sizeof(FlagFieldDescriptor)); }
constexpr uint32_t kDescriptorTableEnd = FlagFieldDescriptorTable + kFieldDescriptorTableBytes;

// The descriptors the initialiser fills: {code, kind, element words, shift,
// mask, maximum count, byte offset}; descriptor 1 keeps its code.
struct FieldValues {
  int32_t code;
  uint32_t names, kind, words, shift, mask, count, offset;
};
// The code is also the descriptor's index, and index order is the order of the fields in a record.
// The masks share no bits; a three-bit mask such as 0x700 holds a count of 0 to 7.
constexpr FieldValues kFilledDescriptors[] = {
    {1, 0, 0, 3, 1, 0x2, 1, 44},          {2, 1, 2, 1, 2, 0x4, 1, 184},
    {3, 1, 1, 1, 3, 0x8, 1, 204},         {4, 1, 1, 1, 4, 0x10, 1, 208},
    {5, 7, 3, 1, 5, 0xE0, 7, 88},         {6, 7, 2, 1, 8, 0x700, 7, 56},
    {7, 7, 2, 1, 11, 0x3800, 7, 120},     {8, 7, 2, 1, 14, 0x1C000, 7, 152},
    {9, 1, 1, 1, 17, 0x20000, 1, 188},    {10, 1, 2, 1, 18, 0x40000, 1, 192},
    {11, 1, 2, 1, 19, 0x80000, 1, 196},   {12, 1, 2, 1, 20, 0x100000, 1, 200},
    {13, 7, 2, 1, 21, 0xE00000, 7, 212},
};
constexpr uint32_t kEndDescriptor = 14;

// The element count a descriptor gives the field bits.
uint32_t FieldCount(uint32_t descriptor, uint32_t field_bits) {
  auto d = Descriptor(descriptor);
  const uint32_t shift = d->shift;
  // Shifting a 32-bit word by 32 or more is undefined, so such a descriptor counts as 0 elements.
  // For code 6, bits 0x300 give 0x300 >> 8 = 3.
  return shift >= 32 ? 0 : (field_bits & uint32_t(d->mask)) >> shift;
}

uint32_t TableEnd() {
  const uint32_t end = Load<uint32_t>(FlagFieldDescriptorEnd);
  // Before the end is found, or a stray value: nothing to walk.
  if (end < FlagFieldDescriptorTable || end > kDescriptorTableEnd) return FlagFieldDescriptorTable;
  return end;
}

// The text naming the elements of the filled descriptors.
constexpr const char kFieldName[] = "field";
constexpr uint32_t kFieldNameText = kSceneObjectDataBlock + 16;

constexpr ClassSlot kInitialiserSlots[] = {MakeClassSlot<&InitFieldDescriptorTable>(),
                                           MakeClassSlot<&RecordFieldTableEnd>()};

}  // namespace

// Descriptor 0 is not filled here and keeps what WriteFieldDescriptorImageData gave it. That
// function clears the whole table, so it must run before this one.
void InitFieldDescriptorTable() {
  const uint32_t name = kFieldNameText;
  // The name pointers are guest addresses, so the text needs a copy in guest memory.
  std::memcpy(GuestToHost(name), kFieldName, sizeof(kFieldName));
  for (const FieldValues& v : kFilledDescriptors) {
    auto d = Descriptor(DescriptorAt(uint32_t(v.code)));
    // Descriptor 1's code and first three names are the image's.
    const uint32_t first_name = v.code == 1 ? 3 : 0;
    if (v.code != 1) d->code = v.code;
    // Of the seven names the first v.names point to the text and the rest are 0: code 2 gets two
    // names and five zeros.
    for (uint32_t n = first_name; n < 7; ++n) d->names[n] = n < v.names ? name : 0;
    d->word32 = 0;
    d->kind = v.kind;
    d->elementWords = v.words;
    d->shift = v.shift;
    d->mask = v.mask;
    d->maxCount = v.count;
    d->byteOffset = v.offset;
  }
  // The negative code is what stops RecordFieldTableEnd; descriptors 15 to 31 behind it are
  // zeroed.
  auto end = Descriptor(DescriptorAt(kEndDescriptor));
  end->code = -1;
  for (uint32_t n = 0; n < 7; ++n) end->names[n] = 0;
  std::memset(GuestToHost(DescriptorAt(kEndDescriptor + 1)), 0,
              (kFieldDescriptorCount - kEndDescriptor - 1) * sizeof(FlagFieldDescriptor));
}

// Stores the address of the first descriptor with a negative code, which is left out of later
// walks.
void RecordFieldTableEnd() {
  uint32_t at = FlagFieldDescriptorTable;
  // The search stops after the table's 32 descriptors.
  while (at < kDescriptorTableEnd && Descriptor(at)->code >= 0) at += uint32_t(sizeof(FlagFieldDescriptor));
  Store<uint32_t>(FlagFieldDescriptorEnd, at);
}

// Returns the address of element n, counted from 0, or 0 when the record has too few. With field
// bits 0x202, element 1 of field 0x700 lies at 12 + 4 = 16 bytes into the field area: one
// three-word field comes first, then element 0.
uint32_t FindRecordField(uint32_t record, uint32_t bit, int32_t n) {
  const uint32_t field_bits = GuestRef<SceneRecord>(record)->fieldBits;
  uint32_t field = record + kSceneRecordFieldArea;
  const uint32_t end = TableEnd();
  for (uint32_t d = FlagFieldDescriptorTable; d < end; d += uint32_t(sizeof(FlagFieldDescriptor))) {
    const uint32_t count = FieldCount(d, field_bits);
    const uint32_t words = Descriptor(d)->elementWords;
    // One shared bit is enough to match, so a caller may pass the whole mask of a field or a part
    // of it.
    if ((uint32_t(Descriptor(d)->mask) & bit) != 0) {
      if (int32_t(count) <= n) return 0;
      return field + uint32_t(n) * words * 4;
    }
    field += count * words * 4;
  }
  return 0;
}

// Descriptor 0 puts the rotation at the very start of the field area, so no walk is needed. A
// record without one gets three zeros.
void GetRecordRotation(uint32_t out, uint32_t record) {
  const bool present = (GuestRef<SceneRecord>(record)->fieldBits & kRecordRotationBit) != 0;
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(out + 4 * i, present ? Load<float>(record + kSceneRecordFieldArea + 4 * i) : Load<float>(kImageZero));
  }
}

void GetRecordScale(uint32_t out, uint32_t record) {
  const uint32_t bits = GuestRef<SceneRecord>(record)->fieldBits;
  // The scale comes straight after the rotation, so it starts 12 bytes in when the record has a
  // rotation and at 0 otherwise. A missing scale gives three ones.
  const uint32_t at = record + kSceneRecordFieldArea + ((bits & kRecordRotationBit) != 0 ? 12 : 0);
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(out + 4 * i, (bits & kRecordScaleBit) != 0 ? Load<float>(at + 4 * i) : Load<float>(kImageOne));
  }
}

// 0 holds on odd cycles, 100 on even ones, 1000 on negative cycles and -1000 on the others. Other
// values count cycles from 1: 3 holds on cycle 2 alone, and -3 on each cycle but 2.
uint32_t TestRecordCycle(uint32_t record, int32_t cycle) {
  const uint32_t field = FindRecordField(record, kRecordCycleBit, 0);
  // Only called for records with the field; without one nothing holds.
  if (field == 0) return 0;
  const int32_t v = Load<int32_t>(field);
  switch (v) {
    case 0: return (cycle & 1) != 0;
    case 100: return (cycle & 1) == 0;
    case 1000: return cycle < 0;
    case -1000: return cycle >= 0;
    default:
      // v - 1 and -v - 1 in 64 bits: no overflow at the word's ends.
      if (v > 0) return int64_t(cycle) == int64_t(v) - 1;
      return int64_t(cycle) != -int64_t(v) - 1;
  }
}

// Adds up the same counts and sizes that FindRecordField steps over, so the two agree on where a
// record ends. Bits outside the descriptors' masks add nothing.
uint64_t SceneRecordFieldBytes(uint32_t field_bits) {
  uint64_t bytes = 0;
  const uint32_t end = TableEnd();
  for (uint32_t d = FlagFieldDescriptorTable; d < end; d += uint32_t(sizeof(FlagFieldDescriptor))) {
    bytes += uint64_t(FieldCount(d, field_bits)) * uint32_t(Descriptor(d)->elementWords) * 4;
  }
  return bytes;
}

uint32_t SceneRecordFits(uint32_t record, uint32_t block_end) {
  // The fixed part must fit before the field bits inside it may be read. Testing for an end below
  // the record first keeps the unsigned subtraction from wrapping.
  if (block_end < record || block_end - record < kSceneRecordFieldArea) return 0;
  const uint64_t need = uint64_t(kSceneRecordFieldArea) + SceneRecordFieldBytes(GuestRef<SceneRecord>(record)->fieldBits);
  // A record that ends exactly at the block's end fits.
  return need <= uint64_t(block_end - record) ? 1 : 0;
}

// Supplies the parts of the table that InitFieldDescriptorTable takes as given: descriptor 0 and
// the code of descriptor 1. Run later, it would wipe the filled descriptors.
void WriteFieldDescriptorImageData() {
  std::memset(GuestToHost(FlagFieldDescriptorTable), 0, kFieldDescriptorTableBytes);
  // Descriptor 0: the rotation, three floats, first in the field area.
  auto rotation = Descriptor(DescriptorAt(0));
  rotation->code = 0;
  rotation->kind = 0;
  rotation->elementWords = 3;
  rotation->shift = 0;
  rotation->mask = kRecordRotationBit;
  rotation->maxCount = 1;
  rotation->byteOffset = 32;
  Descriptor(DescriptorAt(1))->code = 1;
  Descriptor(DescriptorAt(kEndDescriptor))->code = -1;
}

// Scene code reads these values from guest memory, so they must be written before it runs.
void WriteSceneObjectConstants() {
  Store<float>(kSceneFarValue, -1.0f);
  // A model's rank: near the viewer above far, positive within a radius of
  // about 3000 units.
  Store<float>(kScenePriorityOffset, 1.0e7f);
  Store<float>(kSceneDistanceWeight, 1.0f);
  // A chance of 1 always passes the 15-bit roll.
  Store<float>(kSceneChanceScale, 32767.0f);
  Store<float>(kSceneIdInvalidValue, -1.0f);
  Store<float>(kSceneCrossingThresholdA, 0.5f);
  Store<float>(kSceneCrossingThresholdB, 0.5f);
}

void RegisterSceneRecordRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kInitialiserSlots); }

}  // namespace game

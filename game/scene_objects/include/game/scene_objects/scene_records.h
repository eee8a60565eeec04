// Scene records: the fixed header every typed record of a scene description
// starts with, the variable fields that follow it in the order of the global
// field descriptor table, and the lookups of those fields. Any thread once
// the table is built (before main).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The header of a scene record (32 bytes); the fields follow at +32.
struct SceneRecord {
  be<uint16_t> type;          // type code 0 to 36
  be<uint16_t> layerMask;     // bit 0/2: first layer by layer mode; bit 1: second; bit 3: extra condition
  be<uint32_t> fieldBits;     // which fields follow and how many elements each has
  be<int32_t> windowStart;    // cycle position at which the window opens
  be<int32_t> windowLength;   // cycle positions; 0: a window that never closes
  be<float> position[3];      // read by the record types
  be<uint32_t> modelNumber;
};
static_assert(offsetof(SceneRecord, fieldBits) == 4);
static_assert(offsetof(SceneRecord, windowLength) == 12);
static_assert(offsetof(SceneRecord, position) == 16);
static_assert(sizeof(SceneRecord) == 32);
inline constexpr uint32_t kSceneRecordFieldArea = 32;

// Field bits whose layout is fixed for every type.
inline constexpr uint32_t kRecordRotationBit = 0x1;
inline constexpr uint32_t kRecordScaleBit = 0x2;
inline constexpr uint32_t kRecordCycleBit = 0x4;
inline constexpr uint32_t kRecordChanceBit = 0x20000;

// One entry of the field descriptor table (60 bytes). The lookups read the
// element size, the shift and the mask.
struct FlagFieldDescriptor {
  be<int32_t> code;           // negative: the end of the table
  be<uint32_t> names[7];      // texts naming the elements, 0 none
  be<uint32_t> word32;
  be<uint32_t> kind;
  be<uint32_t> elementWords;  // element size in 32-bit words
  be<uint32_t> shift;         // of the count within the field bits
  be<uint32_t> mask;          // the field bits holding the element count
  be<uint32_t> maxCount;
  be<uint32_t> byteOffset;
};
static_assert(offsetof(FlagFieldDescriptor, kind) == 36);
static_assert(offsetof(FlagFieldDescriptor, elementWords) == 40);
static_assert(offsetof(FlagFieldDescriptor, mask) == 48);
static_assert(sizeof(FlagFieldDescriptor) == 60);

inline constexpr uint32_t kFieldDescriptorCount = 32;
// The table lies in the image's initialised data: descriptor 0 (rotation),
// the code and first names of descriptor 1 and descriptor 14 (code -1) are
// the image's; the initialiser fills descriptors 1 to 14 and clears 15 to 31.
// The scene objects' image data: the second half of the shader microcode's
// block (the microcode takes its first 0x7A0 bytes).
inline constexpr uint32_t kSceneObjectImageData = ImageDataBlock(22) + kImageDataBlockSize / 2;
inline constexpr uint32_t FlagFieldDescriptorTable = kSceneObjectImageData;
inline constexpr uint32_t kFieldDescriptorTableBytes = kFieldDescriptorCount * sizeof(FlagFieldDescriptor);
// The address of the first descriptor whose code is negative, found before
// main (a global of our own data area).
inline constexpr uint32_t kSceneObjectDataBlock = OwnDataBlock(44);
inline constexpr uint32_t FlagFieldDescriptorEnd = kSceneObjectDataBlock;

// Image constants of the scene objects (f32), our values by role.
inline constexpr uint32_t kSceneObjectConstants = kSceneObjectImageData + ((kFieldDescriptorTableBytes + 15) & ~15u);
inline constexpr uint32_t kSceneFarValue = kSceneObjectConstants;               // F: out of range (below Z)
inline constexpr uint32_t kScenePriorityOffset = kSceneObjectConstants + 4;     // C1
inline constexpr uint32_t kSceneDistanceWeight = kSceneObjectConstants + 8;     // C2
inline constexpr uint32_t kSceneChanceScale = kSceneObjectConstants + 12;       // chance 1 -> 32767
inline constexpr uint32_t kSceneIdInvalidValue = kSceneObjectConstants + 16;    // below Z
inline constexpr uint32_t kSceneCrossingThresholdA = kSceneObjectConstants + 20;
inline constexpr uint32_t kSceneCrossingThresholdB = kSceneObjectConstants + 24;
inline constexpr uint32_t kSceneObjectConstantsEnd = kSceneObjectConstants + 28;
void WriteSceneObjectConstants();

// The static initialisers at positions 128 and 129.
void InitFieldDescriptorTable();
void RecordFieldTableEnd();

// Element n of the field whose descriptor mask has `bit`; 0 when the record
// has fewer elements or no descriptor matches.
uint32_t FindRecordField(uint32_t record, uint32_t bit, int32_t n);
// The rotation (three floats at +32) or Z, Z, Z; the scale (after the
// rotation when it is present) or O, O, O.
void GetRecordRotation(uint32_t out, uint32_t record);
void GetRecordScale(uint32_t out, uint32_t record);
// 1 when the record's cycle condition holds for `cycle`.
uint32_t TestRecordCycle(uint32_t record, int32_t cycle);
// 1 when the record's header and the field area its field bits describe lie
// inside [record, block_end); records come from course data.
uint32_t SceneRecordFits(uint32_t record, uint32_t block_end);
// Bytes of the field area the field bits describe (64 bits: no wrap).
uint64_t SceneRecordFieldBytes(uint32_t field_bits);

// The image's descriptors (0, the fixed part of 1, and 14).
void WriteFieldDescriptorImageData();
inline constexpr uint32_t kFieldDescriptorImageDataEnd = FlagFieldDescriptorTable + kFieldDescriptorTableBytes;

void RegisterSceneRecordRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game

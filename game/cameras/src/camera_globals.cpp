/*
 * Fills the cameras' derived values in guest memory by multiplying stored constants by one of two
 * factors, one for distances and one for angles. WriteCameraFactorImageData supplies the factors
 * and constants, so it has to run before the initialisers that read them. The row table, pair
 * records and hit list header sit in guest blocks allocated on first use. Two slot tables give the
 * initialisers guest addresses, and both the lookups and the registration work from those tables.
 */
#include "game/cameras/camera_globals.h"

#include <array>
#include <iterator>
#include <utility>

#include "console/crt.h"
#include "game/common/common.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

// InitCameraValue indexes the addresses, but the slot table takes its length from the positions,
// so a difference in size would leave values without an initialiser or index past the addresses.
static_assert(std::size(kCameraValueAddresses) == std::size(kCameraValuePositions));

template <int Index> uint32_t InitCameraValue() {
  const float product = Load<float>(kCameraFactorA) * Load<float>(kCameraValueConstants + 4 * Index);
  Store<float>(kCameraValueAddresses[Index], product);
  return 0;
}

uint32_t InitCameraPresetTable() {
  const float factor = Load<float>(kCameraFactorB);
  const float a = factor * Load<float>(kPresetFieldConstants);
  const float b = factor * Load<float>(kPresetFieldConstants + 4);
  const float c = factor * Load<float>(kPresetFieldConstants + 8);
  // Only the field of view at the start of each record is written, so the other words of these
  // nine presets keep what the image data gave them.
  const float first[9] = {a, b, c, a, a, a, a, a, b};
  for (uint32_t i = 0; i < 9; ++i) Store<float>(CameraPresetTable + kCameraPresetSize * i, first[i]);
  // The tenth record is cleared whole, its field of view included.
  for (uint32_t w = 0; w < kCameraPresetSize; w += 4) Store<uint32_t>(CameraPresetTable + kCameraPresetSize * 9 + w, 0);
  return 0;
}

uint32_t CameraRowTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(kCameraRowCount * kCameraRowStride);
  return table;
}

uint32_t CameraPairRecord(int index) {
  // One block holds all the records at 16 bytes each and is allocated by the first call, whatever
  // its index. The index is not checked.
  static const uint32_t records = rex::memory::AllocateGuestData(16 * std::size(kCameraPairRecordPositions));
  return records + 16 * uint32_t(index);
}

uint32_t CameraHitListHeader() {
  static const uint32_t header = rex::memory::AllocateGuestData(sizeof(AreaHitList));
  return header;
}

uint32_t InitCameraRowTable() {
  const float factor = Load<float>(kCameraFactorB);
  float v[5];  // K, I, M, O, P
  for (uint32_t i = 0; i < 5; ++i) v[i] = factor * Load<float>(kRowTableConstants + 4 * i);
  const float k = v[0], i1 = v[1], m = v[2], o = v[3], p = v[4];
  for (uint32_t row = 0; row < kCameraRowCount; ++row) {
    // Rows 0 and 1 have their own second angle, and later rows alternate O and P. With the image's
    // constants, row 2 holds 0, 30, 0 and 90 degrees and row 3 holds 0, -30, 0 and 90, all stored
    // in radians.
    const float second = row == 0 ? k : row == 1 ? i1 : row % 2 == 0 ? o : p;
    const float values[4] = {k, second, k, m};
    for (uint32_t w = 0; w < 4; ++w) Store<float>(CameraRowTable() + kCameraRowStride * row + 4 * w, values[w]);
  }
  return 0;
}

// Constants are packed two floats to a record, while the results go to +0 and +8 of a 16-byte
// record; +4 and +12 are not written. Record 1 takes 45 and 60 degrees.
template <int Index> uint32_t InitCameraPairRecord() {
  const float factor = Load<float>(kCameraFactorB);
  Store<float>(CameraPairRecord(Index), factor * Load<float>(kPairRecordConstants + 8 * Index));
  Store<float>(CameraPairRecord(Index) + 8, factor * Load<float>(kPairRecordConstants + 8 * Index + 4));
  return 0;
}

namespace {

void CameraHitListExit() { NoOp(); }

template <std::size_t... I> constexpr auto CameraValueSlots(std::index_sequence<I...>) {
  // The preset table's initialiser follows the last value, so an index equal to the number of
  // values selects it.
  return std::array<ClassSlot, sizeof...(I) + 1>{MakeClassSlot<&InitCameraValue<int(I)>>()...,
                                                 MakeClassSlot<&InitCameraPresetTable>()};
}
constexpr auto kSlots = CameraValueSlots(std::make_index_sequence<std::size(kCameraValuePositions)>());
// The order matters: CameraPairInitialiserAt expects the pair records from position 1, and
// InitCameraHitListHeader expects the exit routine at position 6.
constexpr ClassSlot kTableSlots[] = {
    MakeClassSlot<&InitCameraRowTable>(),       MakeClassSlot<&InitCameraPairRecord<0>>(),
    MakeClassSlot<&InitCameraPairRecord<1>>(),  MakeClassSlot<&InitCameraPairRecord<2>>(),
    MakeClassSlot<&InitCameraPairRecord<3>>(),  MakeClassSlot<&InitCameraHitListHeader>(),
    MakeClassSlot<&CameraHitListExit>()};

}  // namespace

uint32_t InitCameraHitListHeader() {
  ClearAreaHitList(CameraHitListHeader());
  console::atexit(kTableSlots[6].address());
  return 0;
}

uint32_t CameraValueInitialiserAt(int index) { return kSlots[std::size_t(index)].address(); }
uint32_t CameraPairInitialiserAt(int index) { return kTableSlots[1 + std::size_t(index)].address(); }

void WriteCameraFactorImageData() {
  // Distances in metres times the grid's units per metre; fields of view in
  // degrees times radians per degree (60 degrees gives the single float
  // 1.04719755 the presets had).
  Store<float>(kCameraFactorA, kStandInGridScale);
  Store<float>(kCameraFactorB, 0.0174532925f);
  const float metres[] = {50.0f, 10.0f, 30.0f, 5.0f, 40.0f, 5.0f};
  for (uint32_t i = 0; i < std::size(metres); ++i) Store<float>(kCameraValueConstants + 4 * i, metres[i]);
  // All three constants are equal, so the nine derived presets share one field of view.
  for (uint32_t i = 0; i < 3; ++i) Store<float>(kPresetFieldConstants + 4 * i, 60.0f);
  // The row table's and the pair records' angles, in degrees.
  const float rows[] = {0.0f, 15.0f, 90.0f, 30.0f, -30.0f};  // K, I, M, O, P
  for (uint32_t i = 0; i < std::size(rows); ++i) Store<float>(kRowTableConstants + 4 * i, rows[i]);
  const float pairs[] = {10.0f, 20.0f, 45.0f, 60.0f, 5.0f, 80.0f, 12.0f, 24.0f};
  for (uint32_t i = 0; i < std::size(pairs); ++i) Store<float>(kPairRecordConstants + 4 * i, pairs[i]);
}

void RegisterCameraGlobalRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSlots);
  RegisterClassTable(builder, kTableSlots);
}

}  // namespace game

#include "game/cameras/camera_globals.h"

#include <array>
#include <iterator>
#include <utility>

#include "game/course/course_data.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"

namespace game {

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
  const float first[9] = {a, b, c, a, a, a, a, a, b};
  for (uint32_t i = 0; i < 9; ++i) Store<float>(CameraPresetTable + kCameraPresetSize * i, first[i]);
  for (uint32_t w = 0; w < kCameraPresetSize; w += 4) Store<uint32_t>(CameraPresetTable + kCameraPresetSize * 9 + w, 0);
  return 0;
}

namespace {

template <std::size_t... I> constexpr auto CameraValueSlots(std::index_sequence<I...>) {
  return std::array<ClassSlot, sizeof...(I) + 1>{MakeClassSlot<&InitCameraValue<int(I)>>()...,
                                                 MakeClassSlot<&InitCameraPresetTable>()};
}
constexpr auto kSlots = CameraValueSlots(std::make_index_sequence<std::size(kCameraValuePositions)>());

}  // namespace

uint32_t CameraValueInitialiserAt(int index) { return kSlots[std::size_t(index)].address(); }

void WriteCameraFactorImageData() {
  // Distances in metres times the grid's units per metre; fields of view in
  // degrees times radians per degree (60 degrees gives the single float
  // 1.04719755 the presets had).
  Store<float>(kCameraFactorA, kStandInGridScale);
  Store<float>(kCameraFactorB, 0.0174532925f);
  const float metres[] = {50.0f, 10.0f, 30.0f, 5.0f, 40.0f, 5.0f};
  for (uint32_t i = 0; i < std::size(metres); ++i) Store<float>(kCameraValueConstants + 4 * i, metres[i]);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(kPresetFieldConstants + 4 * i, 60.0f);
}

void RegisterCameraGlobalRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kSlots); }

}  // namespace game

// The screen passes of a camera slot after its 3D scene: the depth plane
// pass, the depth range pass, the grade passes and the fade pass. Each turns
// its parameter record (a preset, the slot's own copy, or for the grade pass
// the record built from the scene node's animation) into a pass constant
// block and runs the pass manager's pass for the camera. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct DepthPlaneSet {
  be<int32_t> selector;
  be<int32_t> count;  // planes, 0 to 3
  be<float> distance[3];
  be<float> a[3];
  be<float> b[3];
  be<float> size[3];
  be<float> c[3];
};
static_assert(offsetof(DepthPlaneSet, size) == 44);
static_assert(sizeof(DepthPlaneSet) == 68);

struct DepthRangeSet {
  be<int32_t> selector;
  be<float> nearDistance;
  be<float> nearValue;
  be<float> farDistance;
  be<float> farValue;
  be<float> extra;
};
static_assert(sizeof(DepthRangeSet) == 24);

struct GradePassRecord {
  be<int32_t> selector;  // the enable word of an animated record (0: no pass)
  be<int32_t> colour1[3];  // hue, saturation, value
  be<int32_t> colour2[3];
  be<float> colour2Fourth;
  be<int32_t> colour3[3];
  be<float> colour3Fourth;
  be<float> u[3];
  be<float> uScale;
  be<float> p[3];
  be<float> q[3];
  be<float> t[3];
  be<float> scale;
};
static_assert(offsetof(GradePassRecord, colour2Fourth) == 28);
static_assert(offsetof(GradePassRecord, colour3Fourth) == 44);
static_assert(offsetof(GradePassRecord, uScale) == 60);
static_assert(offsetof(GradePassRecord, t) == 88);
static_assert(sizeof(GradePassRecord) == 104);

struct FadePassRecord {
  be<int32_t> selector;
  be<float> values[7];
  be<float> duration;
};
static_assert(sizeof(FadePassRecord) == 36);

// Preset tables of the image with their entry counts (each table ends where
// the next one begins). Selector s >= 1 takes entry s - 1.
inline constexpr uint32_t kFadePresets = 0x8236B920;
inline constexpr uint32_t kFadePresetCount = 3;
inline constexpr uint32_t kGradePresets = 0x8236B990;
inline constexpr uint32_t kGradePresetCount = 2;
inline constexpr uint32_t kDepthRangePresets = 0x8236BB10;
inline constexpr uint32_t kDepthRangePresetCount = 7;
inline constexpr uint32_t kDepthPlanePresets = 0x8236BBB8;
inline constexpr uint32_t kDepthPlanePresetCount = 5;

// The animated grade record, rebuilt whenever a slot selects it.
inline constexpr uint32_t kAnimatedGradeRecord = 0x824D4FF8;

// Viewport table: 24-byte entries (x, y, width, height words); camera slot
// i of n cameras (1 to 4) uses entry 4(n - 1) + i.
inline constexpr uint32_t kPassViewportTable = 0x8200FBE8;
inline constexpr uint32_t kPassViewportEntryBytes = 24;
inline constexpr uint32_t kPassViewportEntries = 16;

// Image constants (f32) of the grade pass: A, B, D and the colour
// transform E, F, G, H, I, J, L, M.
inline constexpr uint32_t kGradeConstantA = 0x82001794;
inline constexpr uint32_t kGradeConstantB = 0x82000E00;
inline constexpr uint32_t kGradeConstantD = 0x8200158C;
inline constexpr uint32_t kGradeTransformM = 0x8200FBC4;  // M, L, J, I, H, G, F, E upward
inline constexpr uint32_t kGradeTransformE = 0x8200FBE0;
// The fade start value FS (the image's minus one: the timer takes the
// duration of the slot's record copy).
inline constexpr uint32_t kFadeStartValue = 0x820016A0;

// The viewport table entry of slot i of n cameras; 0 when there is none.
uint32_t PassViewportEntry(uint32_t n, uint32_t i);

void RunDepthPlanePass(uint32_t k, uint32_t record, uint32_t cam);
void RunDepthRangePass(uint32_t k, uint32_t record, uint32_t cam);
// The grade pass of every camera slot; slots is the first ViewRecord.
void RunGradePasses(uint32_t slots, uint32_t n, uint32_t scene_node);
void RunGradePass(uint32_t k, uint32_t record);
// Evaluates the scene node's environment object at t and unpacks it into
// the animated grade record; returns that record.
uint32_t BuildAnimatedGradeRecord(uint32_t scene_node, float t);
void RunFadePass(int32_t s, uint8_t e, uint32_t state, uint32_t record, uint32_t k, uint32_t n, float t);

// Stand-in values of the image constants and tables above, by range: the
// colour transform with the viewport table, the constants B, D and A, and
// the preset tables.
void WriteCameraPassImageData();
inline constexpr uint32_t kCameraPassImageDataFirst = kGradeTransformM;
inline constexpr uint32_t kCameraPassImageDataEnd = kPassViewportTable + kPassViewportEntries * kPassViewportEntryBytes;
void WriteGradeConstants();
inline constexpr uint32_t kGradeConstantsFirst = kGradeConstantB;
inline constexpr uint32_t kGradeConstantsEnd = kGradeConstantA + 4;
void WritePassPresets();
inline constexpr uint32_t kPassPresetsFirst = kFadePresets;
inline constexpr uint32_t kPassPresetsEnd = kDepthPlanePresets + kDepthPlanePresetCount * sizeof(DepthPlaneSet);

}  // namespace game

/*
 * Finds animation clips for scene records, binds them to playback cursors and offers small angle
 * and seed helpers. FindSceneAnimation turns an animation number into a clip address,
 * FixupDataBlockA ties a clip to a cursor, and the bound cursor then serves AnimationFrameCount
 * and SampleAnimationPose. Failure is a zero result, so it has to be tested before the cursor is
 * sampled. Separately, WriteAnimatedTypeImageData fills the guest constants and tables for the
 * animated types.
 */
#include "game/scene_objects/scene_animation.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/cameras/rotations.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kWrapHalfTurnBits = 0x40490FDB;

void LogAnimationFault(uint32_t record, const char* what, uint32_t value) {
  if (auto* log = CoreLogger()) {
    log->warn("[scene] record at {:08X} (type {}): {} ({}); it shows nothing", record,
              record != 0 ? uint32_t(GuestRef<SceneRecord>(record)->type) : 0u, what, value);
  }
}

}  // namespace

// The first word of the environment is the resource context, whose aux member holds the animation
// offset table. A negative number never reaches the table lookup; it is logged as unsigned, so -1
// appears as 4294967295.
uint32_t FindSceneAnimation(uint32_t environment, int32_t n, uint32_t record) {
  const uint32_t context = environment != 0 ? Load<uint32_t>(environment) : 0;
  if (context == 0) {
    LogAnimationFault(record, "no resource context for animation", uint32_t(n));
    return 0;
  }
  const uint32_t table = context + uint32_t(offsetof(ResourceContext, aux));
  const uint32_t clip = n >= 0 ? GetOffsetTableEntry(table, uint32_t(n)) : 0;
  if (clip == 0) {
    LogAnimationFault(record, "animation number outside the animation table", uint32_t(n));
    return 0;
  }
  return clip;
}

uint32_t FixupDataBlockA(uint32_t cursor, uint32_t block) {
  // Clearing first means that every failing path leaves a zeroed cursor, for which
  // AnimationFrameCount gives 0.
  std::memset(GuestToHost(cursor), 0, sizeof(AnimationCursor));
  if (block == 0) return 0;
  const uint64_t extent = console::HeapBytesFrom(block);
  // The heap extent is 64-bit, so it is clamped instead of cut: an extent of 0x100000000 would
  // otherwise become a size of 0.
  const uint32_t size = extent > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(extent);
  if (!PrepareAnimClip(cursor, block, size)) {
    std::memset(GuestToHost(cursor), 0, sizeof(AnimationCursor));
    return 0;
  }
  // This test must follow PrepareAnimClip, because the count is read through the header word of
  // the cursor, which was zeroed above.
  if (AnimationFrameCount(cursor) < 2) {
    if (auto* log = CoreLogger()) log->warn("[scene] animation clip at {:08X}: fewer than two frames", block);
    std::memset(GuestToHost(cursor), 0, sizeof(AnimationCursor));
    return 0;
  }
  return 1;
}

void SampleAnimationPose(uint32_t out, uint32_t cursor, uint32_t, uint32_t channel) {
  SampleAnimTrack(out, cursor, channel);
}

uint32_t AnimationFrameCount(uint32_t cursor) {
  const uint32_t block = GuestRef<AnimationCursor>(cursor)->header;
  return block != 0 ? uint32_t(GuestRef<AnimClipHeader>(block)->frame_count) : 0;
}

void BuildRecordRotation(uint32_t out, uint32_t record) {
  GuestStackFrame stack;
  const uint32_t v = stack.Allocate(16);
  GetRecordRotation(v, record);
  // The record's angles (a, b, c); the builder takes the z angle second.
  BuildRotationFromAngles(out, Load<float>(v), Load<float>(v + 8), Load<float>(v + 4));
}

// Brings an angle to within about half a turn of zero by subtracting the nearest whole number of
// turns. For 1.75 turns the shifted value is 2.25, n is 2 and the result is -0.25 turns. An input
// of exactly half a turn comes out as minus half a turn.
float WrapSceneAngle(float a) {
  const float s = std::copysign(std::bit_cast<float>(kWrapHalfTurnBits), a);
  const int32_t n = TruncateToWord((a + s) * Load<float>(kAngleInversePeriod));
  return std::fmaf(-float(n), Load<float>(kAnglePeriod), a);
}

// Returns the guest address of the seed word, not its value. The word is allocated on the first
// call and shared by all callers.
uint32_t SceneRandomSeed() {
  static const uint32_t seed = rex::memory::AllocateGuestData(4);
  return seed;
}

void WriteAnimatedTypeImageData() {
  // Time steps are frames of 1/60 s (the race's scene frame step is one
  // race frame); animations count frames too.
  Store<float>(kGroupFrameUnit, 1.0f);
  Store<float>(kGroupSpeedUnit, 0.01f);   // speed 100 plays a frame per frame
  Store<float>(kGroupOffsetUnit, 1.0f);   // metres
  Store<float>(kGroupTimeRate, 1.0f);
  Store<float>(kGroupAngleUnit, 1.0f / 65536.0f);
  Store<float>(kGroupHoldScale, 1.0f / 60.0f);  // hold spans count seconds
  Store<float>(kGroupRandomScale, 1.0f / 32768.0f);
  Store<float>(kRotorSpinRate, 0.5f);     // blades: about five turns a second
  Store<float>(kRotorSwayRate, 0.02f);    // a sway every 5 s
  Store<float>(kRotorBobRate, 1.0f / 30.0f);  // a bob every 3 s
  Store<float>(kRotorSwayAmplitude, 0.08f);
  Store<float>(kRotorBobAmplitude, 0.15f);
  Store<float>(kWheelTurnConstant, 6.28318548f / 60.0f);  // a period of 60 turns once a minute
  Store<float>(kWheelStartSpeed, 0.1f / 60.0f);
  Store<float>(kCabinAngleStep, 6.28318548f / float(kCabinCount));
  Store<float>(kKeyframeSpeedUnit, 0.01f);  // speed 100: a frame per frame
  Store<float>(kKeyframeAngleUnit, 1.0f / 65536.0f);
  Store<float>(kKeyframePositionUnit, 1.0f);
  Store<float>(kKeyframeSwitchTime12, 60.0f);
  Store<float>(kKeyframeSwitchTime14, 120.0f);
  // Entry i of these three maps is a consecutive number from a fixed base. The bases are 10 apart
  // for rotors and emitters and 20 apart for animations and rotors, so larger counts would make
  // the ranges overlap.
  for (uint32_t i = 0; i < kEmitterEntryCount; ++i) Store<int32_t>(EmitterEntryMap + 4 * i, int32_t(40 + i));
  for (uint32_t i = 0; i < kRotorEntryCount; ++i) Store<int32_t>(RotorEntryMap + 4 * i, int32_t(30 + i));
  for (uint32_t i = 0; i < kAnimationEntryCount; ++i) Store<int32_t>(AnimationEntryMap + 4 * i, int32_t(10 + i));
  // Patterns repeat every four cabins: cabins 0 to 5 get 0, 1, 2, 3, 0, 1.
  for (uint32_t i = 0; i < kCabinCount; ++i) Store<int32_t>(CabinPatternTable + 4 * i, int32_t(i % 4));
  // Mounts: a main rotor laid flat above the body, a tail rotor behind it,
  // two side rotors tilted outwards, a front one turned a quarter, and
  // three plain ones.
  struct Mount {
    float x, y, z;
    int32_t axis;
    float angle;
  };
  // Raising kMountCount without adding rows would zero-fill the new ones, giving them axis 0 and
  // not the -1 used by the plain mounts.
  constexpr Mount kMounts[kMountCount] = {{0.0f, 2.5f, 0.0f, 0, -1.57079637f}, {0.0f, 1.5f, -4.0f, 3, 0.0f},
                                          {1.5f, 1.0f, 0.0f, 1, 0.5f},         {-1.5f, 1.0f, 0.0f, 1, -0.5f},
                                          {0.0f, 0.0f, 2.0f, 2, 0.25f},        {0.0f, 0.0f, 0.0f, -1, 0.0f},
                                          {0.0f, 0.0f, 0.0f, -1, 0.0f},        {0.0f, 0.0f, 0.0f, -1, 0.0f}};
  for (uint32_t i = 0; i < kMountCount; ++i) {
    auto m = GuestRef<MountDescriptor>(kRotorMountTable + i * sizeof(MountDescriptor));
    m->offset[0] = kMounts[i].x;
    m->offset[1] = kMounts[i].y;
    m->offset[2] = kMounts[i].z;
    m->tiltAxis = kMounts[i].axis;
    m->tiltAngle = kMounts[i].angle;
  }
}

}  // namespace game

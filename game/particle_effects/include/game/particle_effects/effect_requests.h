// Effect request buffers: a locked double buffer of typed request records
// that the game thread posts and the effect worker drains once per step,
// the posting routines of each record kind, and the direct entries that
// reach the group-A modules at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/critical_section.h"
#include "game/support/guest.h"

namespace game {

struct EffectRequestBuffer {
  console::CriticalSection lock;
  be<uint32_t> storageA;       // 512,000 bytes, owned
  be<uint32_t> storageB;       // 512,000 bytes, owned
  be<uint32_t> readBase;       // the half the worker reads
  be<uint32_t> writeBase;      // the half the posts write
  be<uint32_t> readEnd;        // end of the records still to dispatch
  be<uint32_t> writePosition;  // where the next record goes
  be<uint32_t> owner;          // the EffectSystem
};
static_assert(offsetof(EffectRequestBuffer, storageA) == 28);
static_assert(sizeof(EffectRequestBuffer) == 56);
inline constexpr uint32_t kEffectRequestHalfBytes = 512'000;

// A request record: the kind word first, the payload from byte 16.
struct EffectRequestRecord {
  be<int32_t> kind;
  uint8_t unused[12];
};
inline constexpr uint32_t kEffectRequestPayload = 16;
inline constexpr int32_t kEffectRequestKindCount = 18;  // kinds 0 to 17

// Initialises the lock and clears every other word; returns the buffer.
uint32_t InitEffectRequestBuffer(uint32_t buffer);
// Frees any storage, then allocates both halves (array allocations): write
// half A, read half B, both empty; then stores the owner.
void AllocEffectRequestStorage(uint32_t buffer, uint32_t owner);
// Clears the four range words, then frees both halves under the lock.
void FreeEffectRequestStorage(uint32_t buffer);
void DestroyEffectRequestBuffer(uint32_t buffer);
// Drops everything posted and not yet dispatched: write half A and read
// half B, both empty.
void ResetEffectCounts(uint32_t buffer);
// Exchanges (read base, read end) with (write base, write position).
void SwapEffectRequestHalves(uint32_t buffer);
// The record size of a kind; 0 for 16 and every kind above 17 (or below 0).
uint32_t GetEffectRequestSize(int32_t kind);
// The write position when a record of the kind ends strictly below the end
// of the write half, else 0. The caller holds the lock and moves the write
// position itself.
uint32_t AllocEffectRequest(uint32_t buffer, int32_t kind);

// Posts refused for a full write half since the counter was last taken.
uint32_t TakeDroppedEffectRequests();

// --- Posting (game thread). Each does nothing while the game is paused or
// when the buffer is 0; a full write half drops the record. Vectors are
// addresses of four floats, copied whole.
void PostEffectKind3(uint32_t buffer, int32_t anchor, uint32_t position, uint32_t velocity, float position_spread,
                     float velocity_spread, float count_rate, uint32_t plane);
void PostEffectKind4(uint32_t buffer, int32_t anchor, uint32_t anchor_position);
// The plane comes by value: four floats.
void PostEffectKind5(uint32_t buffer, uint32_t position, uint32_t velocity, int32_t count, float plane_x, float plane_y,
                     float plane_z, float plane_w, int32_t frame, int32_t life);
void PostEffectKind6(uint32_t buffer, uint32_t centre, uint32_t velocity, float radius, float strength, float lift);
void PostEffectKind7(uint32_t buffer, uint32_t position, uint32_t velocity, uint32_t colour, float speed_spread,
                     float opacity, float base_size);
void PostEffectKind13(uint32_t buffer, uint32_t position, uint32_t direction, float spread, float count_rate,
                      float fall_floor, int32_t life, float base_size, float base_first);
void PostEffectKind15(uint32_t buffer, uint32_t position, float size, int32_t scheme);

// --- Direct entries: the module's game-side object found through the
// buffer's owner and its group A; nothing while the game is paused. Modules
// 1 and 8 (called from the render thread) hold the module's step lock, which
// PrepareEffectGroupA holds around their steps.
void DirectModule1EntryA(uint32_t buffer, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                         int32_t int_param, int32_t count, float float_a, float float_b, uint32_t visibility,
                         uint32_t owner);
void DirectModule1EntryB(uint32_t buffer, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                         uint32_t visibility);
void DirectModule1EntryC(uint32_t buffer, uint32_t handle_slot);
void DirectModule8EntryA(uint32_t buffer, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                         int32_t curve, float size_scale, float spread, float opacity_scale, int32_t duration,
                         uint32_t visible, uint32_t excluded_view);
void DirectModule8EntryB(uint32_t buffer, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                         uint32_t visible);
void DirectModule8EntryC(uint32_t buffer, uint32_t handles);
void DirectModule2EntryA(uint32_t buffer, uint32_t handle_slot, float width, float reference_position,
                         float point_word, uint32_t centre, uint32_t second, uint32_t side);
void DirectModule2EntryB(uint32_t buffer, uint32_t handle_slot, uint32_t centre, uint32_t second, uint32_t side,
                         float point_word);
void DirectModule2EntryC(uint32_t buffer, int32_t index, float value);
void DirectModule3Entry(uint32_t buffer, uint32_t position, uint32_t velocity, uint32_t spare, uint32_t word,
                        float alpha, float size, float stretch, int32_t lifetime);

// True while either pause flag of the game object is set.
bool EffectsPaused();

}  // namespace game

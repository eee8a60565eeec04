/*
 * Queues effect requests in a two-half buffer and also offers direct entries that call a module at
 * once. Posts append records to the write half under the buffer's lock, and
 * SwapEffectRequestHalves hands that half over for reading. A buffer must be initialised and then
 * given storage before it can take posts; the owner set with the storage leads the direct entries
 * to their module objects. Posts and direct entries do nothing while effects are paused.
 */
#include "game/particle_effects/effect_requests.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "console/heap.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_game_sides.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_system.h"

namespace game {

namespace {

// Shared by the buffers. Relaxed order is enough because the number guards no other data.
std::atomic<uint32_t> g_dropped{0};

rex::GuestRef<EffectRequestBuffer> Buffer(uint32_t buffer) { return GuestRef<EffectRequestBuffer>(buffer); }
uint32_t LockOf(uint32_t buffer) { return buffer + uint32_t(offsetof(EffectRequestBuffer, lock)); }

// Holds the guest lock for a scope, so early returns release it too. Copying is deleted because a
// copy would leave the same lock twice.
class BufferLock {
 public:
  explicit BufferLock(uint32_t buffer) : lock_(LockOf(buffer)) { EnterLock(lock_); }
  ~BufferLock() { LeaveLock(lock_); }
  BufferLock(const BufferLock&) = delete;
  BufferLock& operator=(const BufferLock&) = delete;

 private:
  uint32_t lock_;
};

// Fills one record of the kind under the buffer's lock: `fill` writes the
// payload at the record's address. A full write half drops it (counted).
template <typename Fill> void Post(uint32_t buffer, int32_t kind, Fill fill) {
  // The pause is tested before the lock is taken, so a paused post neither waits nor counts as
  // dropped.
  if (buffer == 0 || EffectsPaused()) return;
  BufferLock held(buffer);
  // This finds room but does not reserve it. The lock must stay held until writePosition moves
  // below, or two posts could get the same address.
  const uint32_t record = AllocEffectRequest(buffer, kind);
  if (record == 0) {
    g_dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The kind sits in the first word, and GetEffectRequestSize turns it into the distance to the
  // next record.
  Store<int32_t>(record, kind);
  fill(record);
  // Advances by the table's size, not by what fill wrote, so a payload has to fit its kind's size.
  Buffer(buffer)->writePosition = record + GetEffectRequestSize(kind);
}

// Copies 16 raw bytes from guest memory to guest memory, so no byte order conversion is needed.
// The record keeps no pointer to the caller's vector.
void PutVector(uint32_t record, uint32_t offset, uint32_t vector) {
  std::memcpy(GuestToHost(record + offset), GuestToHost(vector), 16);
}

// The group A block of the buffer's owner; 0 when there is none.
uint32_t GroupA(uint32_t buffer) {
  if (buffer == 0) return 0;
  const uint32_t system = Buffer(buffer)->owner;
  return system != 0 ? uint32_t(GuestRef<EffectSystem>(system)->groupA) : 0;
}

// The module's game-side object for a direct entry, or 0 (paused, no group).
uint32_t DirectObject(uint32_t buffer, be<uint32_t> EffectGroupA::*member) {
  if (EffectsPaused()) return 0;
  const uint32_t block = GroupA(buffer);
  return block != 0 ? uint32_t(GuestRef<EffectGroupA>(block).get()->*member) : 0;
}

}  // namespace

// Without a game object effects count as running; otherwise either flag alone pauses them.
bool EffectsPaused() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  if (game == 0) return false;
  auto g = GuestRef<GameObject>(game);
  return g->pauseFlagA != 0 || g->pauseFlagB != 0;
}

// For raw memory only: the storage words are zeroed without being freed, so halves already held
// would be lost. A zero writeBase makes posts drop until storage arrives.
uint32_t InitEffectRequestBuffer(uint32_t buffer) {
  InitLock(LockOf(buffer));
  auto b = Buffer(buffer);
  b->storageA = 0;
  b->storageB = 0;
  b->readBase = 0;
  b->writeBase = 0;
  b->readEnd = 0;
  b->writePosition = 0;
  b->owner = 0;
  return buffer;
}

void AllocEffectRequestStorage(uint32_t buffer, uint32_t owner) {
  // Releases earlier halves first, so storage can be allocated again. That call takes the lock
  // itself and so comes before the lock below.
  FreeEffectRequestStorage(buffer);
  {
    BufferLock held(buffer);
    auto b = Buffer(buffer);
    b->storageA = console::OperatorNewArray(kEffectRequestHalfBytes);
    b->storageB = console::OperatorNewArray(kEffectRequestHalfBytes);
    // Both halves start empty, with base and end equal: A takes writes and B is read.
    b->writeBase = b->writePosition = uint32_t(b->storageA);
    b->readBase = b->readEnd = uint32_t(b->storageB);
  }
  Buffer(buffer)->owner = owner;
}

// Leaves the owner in place, so direct entries, which need no storage, can still find their group.
// Zeroed storage words make a second call free nothing.
void FreeEffectRequestStorage(uint32_t buffer) {
  auto b = Buffer(buffer);
  b->readBase = 0;
  b->writeBase = 0;
  b->readEnd = 0;
  b->writePosition = 0;
  BufferLock held(buffer);
  for (be<uint32_t>* storage : {&b->storageA, &b->storageB}) {
    if (const uint32_t half = *storage; half != 0) console::OperatorDeleteArray(half);
    *storage = 0;
  }
}

// Releases the halves only; the lock is not torn down here.
void DestroyEffectRequestBuffer(uint32_t buffer) { FreeEffectRequestStorage(buffer); }

// Discards the queued requests in both halves and makes A the write half again, however many swaps
// came before. The storage is kept.
void ResetEffectCounts(uint32_t buffer) {
  if (buffer == 0) return;
  BufferLock held(buffer);
  auto b = Buffer(buffer);
  b->writeBase = b->writePosition = uint32_t(b->storageA);
  b->readBase = b->readEnd = uint32_t(b->storageB);
}

// Exchanges the halves by pointer, so no record is copied. The lock keeps a swap from falling in
// the middle of a post.
void SwapEffectRequestHalves(uint32_t buffer) {
  BufferLock held(buffer);
  auto b = Buffer(buffer);
  const uint32_t read_base = b->readBase, read_end = b->readEnd;
  b->readBase = uint32_t(b->writeBase);
  b->readEnd = uint32_t(b->writePosition);
  b->writeBase = read_base;
  // Writing resumes at the old readEnd, not at the base. The half is reused from its start only if
  // readEnd was set back to readBase beforehand; otherwise new records follow the old ones.
  b->writePosition = read_end;
}

// Sizes are multiples of 16, so a half that starts 16-byte aligned keeps its records and their
// vectors aligned. A field added to a poster must end within its kind's size, or the next record
// overwrites it.
uint32_t GetEffectRequestSize(int32_t kind) {
  switch (kind) {
    case 0: case 1: case 2: return 16;
    case 10: return 32;
    case 4: case 15: case 17: return 48;
    case 6: case 11: case 12: return 64;
    case 7: case 8: case 13: return 80;
    case 3: case 5: case 9: case 14: return 96;
    default: return 0;  // 16, above 17: an internal error the debug channel ignores
  }
}

// Call with the buffer's lock held. Returns the current write position without moving it, or 0
// when there is no room.
uint32_t AllocEffectRequest(uint32_t buffer, int32_t kind) {
  auto b = Buffer(buffer);
  // A write half that was never allocated takes nothing.
  if (b->writeBase == 0) return 0;
  const uint64_t limit = uint64_t(b->writeBase) + kEffectRequestHalfBytes;
  const uint64_t end = uint64_t(b->writePosition) + GetEffectRequestSize(kind);
  // The comparison is strict, so a record may not end exactly at the limit: with 96 bytes left, a
  // 96-byte kind 5 is refused while an 80-byte kind 13 fits. The 64-bit sums cannot wrap near the
  // top of the address space.
  return end < limit ? uint32_t(b->writePosition) : 0;
}

// Reads and clears in one atomic step, so a drop counted meanwhile is not lost and goes into the
// next total.
uint32_t TakeDroppedEffectRequests() { return g_dropped.exchange(0); }

void PostEffectKind3(uint32_t buffer, int32_t anchor, uint32_t position, uint32_t velocity, float position_spread,
                     float velocity_spread, float count_rate, uint32_t plane) {
  // The anchor has the slot at 16 to itself so that the vectors start on 16-byte offsets; the
  // plane at 80 fills the record to its 96 bytes.
  Post(buffer, 3, [&](uint32_t r) {
    Store<int32_t>(r + 16, anchor);
    PutVector(r, 32, position);
    PutVector(r, 48, velocity);
    Store<float>(r + 64, position_spread);
    Store<float>(r + 68, velocity_spread);
    Store<float>(r + 72, count_rate);
    PutVector(r, 80, plane);
  });
}

void PostEffectKind4(uint32_t buffer, int32_t anchor, uint32_t anchor_position) {
  // Puts the anchor and its position at the same offsets as kind 3.
  Post(buffer, 4, [&](uint32_t r) {
    Store<int32_t>(r + 16, anchor);
    PutVector(r, 32, anchor_position);
  });
}

void PostEffectKind5(uint32_t buffer, uint32_t position, uint32_t velocity, int32_t count, float plane_x, float plane_y,
                     float plane_z, float plane_w, int32_t frame, int32_t life) {
  // The plane arrives as four floats but is laid out from 64 to 79 like a stored vector. The
  // count, frame and life are integers and must be read back as such.
  Post(buffer, 5, [&](uint32_t r) {
    PutVector(r, 16, position);
    PutVector(r, 32, velocity);
    Store<int32_t>(r + 48, count);
    Store<float>(r + 64, plane_x);
    Store<float>(r + 68, plane_y);
    Store<float>(r + 72, plane_z);
    Store<float>(r + 76, plane_w);
    Store<int32_t>(r + 80, frame);
    Store<int32_t>(r + 84, life);
  });
}

void PostEffectKind6(uint32_t buffer, uint32_t centre, uint32_t velocity, float radius, float strength, float lift) {
  Post(buffer, 6, [&](uint32_t r) {
    PutVector(r, 16, centre);
    PutVector(r, 32, velocity);
    Store<float>(r + 48, radius);
    Store<float>(r + 52, strength);
    Store<float>(r + 56, lift);
  });
}

void PostEffectKind7(uint32_t buffer, uint32_t position, uint32_t velocity, uint32_t colour, float speed_spread,
                     float opacity, float base_size) {
  Post(buffer, 7, [&](uint32_t r) {
    PutVector(r, 16, position);
    PutVector(r, 32, velocity);
    PutVector(r, 48, colour);
    Store<float>(r + 64, speed_spread);
    Store<float>(r + 68, opacity);
    Store<float>(r + 72, base_size);
  });
}

void PostEffectKind13(uint32_t buffer, uint32_t position, uint32_t direction, float spread, float count_rate,
                      float fall_floor, int32_t life, float base_size, float base_first) {
  // The life at 60 is an integer among floats. Object C's post passes its velocity as the
  // direction, so the vector need not have unit length.
  Post(buffer, 13, [&](uint32_t r) {
    PutVector(r, 16, position);
    PutVector(r, 32, direction);
    Store<float>(r + 48, spread);
    Store<float>(r + 52, count_rate);
    Store<float>(r + 56, fall_floor);
    Store<int32_t>(r + 60, life);
    Store<float>(r + 64, base_size);
    Store<float>(r + 68, base_first);
  });
}

void PostEffectKind15(uint32_t buffer, uint32_t position, float size, int32_t scheme) {
  // The fields end at 40 of the record's 48 bytes.
  Post(buffer, 15, [&](uint32_t r) {
    PutVector(r, 16, position);
    Store<float>(r + 32, size);
    Store<int32_t>(r + 36, scheme);
  });
}

// Runs the module at once on the calling thread instead of queueing. The object is looked up
// first, so the step lock of module 1 is taken only when there is a set to work on; it then stays
// held for the whole call.
void DirectModule1EntryA(uint32_t buffer, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                         int32_t int_param, int32_t count, float float_a, float float_b, uint32_t visibility,
                         uint32_t owner) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module1Set); set != 0) {
    std::lock_guard held(EffectStepLock(1));
    StartModule1Emitter(set, handle_slot, position, velocity, int_param, count, float_a, float_b, visibility, owner);
  }
}

void DirectModule1EntryB(uint32_t buffer, uint32_t handle_slot, uint32_t position, uint32_t velocity,
                         uint32_t visibility) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module1Set); set != 0) {
    std::lock_guard held(EffectStepLock(1));
    UpdateModule1Emitter(set, handle_slot, position, velocity, visibility);
  }
}

// While effects are paused this returns without reaching the module, so the emitter is not stopped
// by that call.
void DirectModule1EntryC(uint32_t buffer, uint32_t handle_slot) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module1Set); set != 0) {
    std::lock_guard held(EffectStepLock(1));
    StopModule1Emitter(set, handle_slot);
  }
}

// Follows the module 1 pattern with step lock 8; handles refers to a pair of emitters that the
// three module 8 entries pass on together.
void DirectModule8EntryA(uint32_t buffer, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                         int32_t curve, float size_scale, float spread, float opacity_scale, int32_t duration,
                         uint32_t visible, uint32_t excluded_view) {
  if (const uint32_t system = DirectObject(buffer, &EffectGroupA::module8System); system != 0) {
    std::lock_guard held(EffectStepLock(8));
    StartModule8EmitterPair(system, handles, position, spare, direction, curve, size_scale, spread, opacity_scale,
                            duration, visible, excluded_view);
  }
}

void DirectModule8EntryB(uint32_t buffer, uint32_t handles, uint32_t position, uint32_t spare, uint32_t direction,
                         uint32_t visible) {
  if (const uint32_t system = DirectObject(buffer, &EffectGroupA::module8System); system != 0) {
    std::lock_guard held(EffectStepLock(8));
    UpdateModule8EmitterPair(system, handles, position, spare, direction, visible);
  }
}

void DirectModule8EntryC(uint32_t buffer, uint32_t handles) {
  if (const uint32_t system = DirectObject(buffer, &EffectGroupA::module8System); system != 0) {
    std::lock_guard held(EffectStepLock(8));
    StopModule8EmitterPair(system, handles);
  }
}

// Unlike the entries for modules 1 and 8, the module 2 and module 3 entries take no step lock
// here.
void DirectModule2EntryA(uint32_t buffer, uint32_t handle_slot, float width, float reference_position,
                         float point_word, uint32_t centre, uint32_t second, uint32_t side) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module2Set); set != 0) {
    StartModule2Trail(set, handle_slot, width, reference_position, point_word, centre, second, side);
  }
}

void DirectModule2EntryB(uint32_t buffer, uint32_t handle_slot, uint32_t centre, uint32_t second, uint32_t side,
                         float point_word) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module2Set); set != 0) {
    AddModule2TrailPoint(set, handle_slot, centre, second, side, point_word);
  }
}

// Addresses its target by index, where the other two module 2 entries take a handle slot.
void DirectModule2EntryC(uint32_t buffer, int32_t index, float value) {
  if (const uint32_t set = DirectObject(buffer, &EffectGroupA::module2Set); set != 0) {
    SetModule2Reference(set, index, value);
  }
}

// Adds a particle straight to the pool, and does nothing when the group has no pool.
void DirectModule3Entry(uint32_t buffer, uint32_t position, uint32_t velocity, uint32_t spare, uint32_t word,
                        float alpha, float size, float stretch, int32_t lifetime) {
  if (const uint32_t pool = DirectObject(buffer, &EffectGroupA::module3Pool); pool != 0) {
    AddModule3Particle(pool, position, velocity, spare, word, alpha, size, stretch, lifetime);
  }
}

}  // namespace game

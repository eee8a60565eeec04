/*
 * Builds, steps and frees the effect modules in three groups, and carries out the queued spawn
 * requests of group B. Groups A and B are blocks of reference pairs, a game-side set and a render
 * object for each module, built and freed by walking a table of functions; group C holds the node
 * table and module 9's object. A step advances a set and then prepares its render buffers, which
 * are swapped separately. Requests are walked record by record through a handler table, which
 * WriteEffectRequestHandlers has to fill before the first dispatch.
 */
#include "game/particle_effects/effect_groups.h"

#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <cstring>

#include "console/heap.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/module_lock.h"
#include "game/particle_effects/effect_game_sides.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/scene/record_headers.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Records walked since the last take. Relaxed order is enough here, because no other data is
// published through these counters.
std::atomic<uint32_t> g_dispatched{0};
// Records walked, by kind (the kinds a walk steps over: 2 to 17).
std::array<std::atomic<uint32_t>, kEffectRequestKindCount> g_dispatched_by_kind{};
// Shared by all buffers: one bad record is logged, later ones stop their walk silently.
OnceFlag g_bad_kind_logged;

using SideCtor = uint32_t (*)(uint32_t);
using SideStep = void (*)(uint32_t);
using RenderStep = void (*)(uint32_t);
using RenderCreate = void (*)(uint32_t, uint32_t);

// One module of a group: how its two objects are built and freed.
struct ModuleSlot {
  // Gets the fresh memory; the address it returns is the one stored in the block.
  SideCtor construct;
  // Runs after both objects are allocated and stored, unlike construct.
  SideStep init;
  RenderStep reset;
  // Gets the render object and its set; the set is 0 when its allocation failed.
  RenderCreate create;
  SideStep sideRelease;   // run twice: the release, then its second entry
  SideStep sideDestroy;   // 0: none
  RenderStep release;
  RenderStep destroy;
  uint32_t renderBytes;
  uint32_t sideBytes;
};

uint32_t ClearModule2Header(uint32_t set) { return ClearTwoWordHeader(set); }
// An empty function rather than a null entry: with null, ReleaseGroup would run ReleaseModule2Set
// a second time.
void Module2SetHasNoDestructor(uint32_t) {}
void ResetModule9Object(uint32_t object) { FxModule9Reset(object); }
void InitModule7(uint32_t set) { InitModule7Set(set); }
// Wrapped to supply the second argument, since a table entry takes only the set.
void InitModule2(uint32_t set) { InitModule2Set(set, 0); }
void InitModule10(uint32_t set) { InitModule10Set(set); }
void InitModule11(uint32_t set) { InitModule11Set(set); }
void InitModule12(uint32_t set) { InitModule12Set(set); }
void InitModule4(uint32_t set) { InitModule4Set(set); }

// The order is the memory layout: entry i fills the words at 8 x i and 8 x i + 4 of the block,
// which the other functions read as named fields of EffectGroupA. Module 8, at index 1, has its
// set at 8 and its buffers at 12. Moving an entry without moving the fields would hand modules
// each other's objects.
constexpr ModuleSlot kGroupA[] = {
    {&ConstructModule1Set, &InitModule1Set, &FxModule1Reset, &FxModule1Create, &ReleaseModule1Set, &DestroyModule1Set,
     &FxModule1Release, &FxModule1Destroy, sizeof(EffectModuleBuffers), sizeof(Module1ParticleSet)},
    {&ClearModule8System, &InitModule8System, &FxModule8Reset, &FxModule8Create, &ReleaseModule8System,
     &DestroyModule8System, &FxModule8Release, &FxModule8Destroy, sizeof(EffectModuleBuffers), sizeof(Module8ParticleSystem)},
    {&ClearModule2Header, &InitModule2, &FxModule2Reset, &FxModule2Create, &ReleaseModule2Set, &Module2SetHasNoDestructor,
     &FxModule2Release, &FxModule2Destroy, sizeof(Module2Buffers), sizeof(Module2TrailSet)},
    {&ClearEffectPair, &InitModule3Particles, &FxModule3Reset, &FxModule3Create, &ReleaseParticlePool, nullptr,
     &FxModule3Release, &FxModule3Destroy, sizeof(EffectModuleBuffers), sizeof(Module3ParticlePool)},
};

// Laid out like kGroupA, against EffectGroupB. No entry has a destroy function for its set, so
// each release function here runs twice on the same set and has to accept one it has already
// released.
constexpr ModuleSlot kGroupB[] = {
    {&ConstructModule11Set, &InitModule11, &FxModule11Reset, &FxModule11Create, &ReleaseParticlePool, nullptr,
     &FxModule11Release, &FxModule11Destroy, sizeof(EffectModuleBuffers), sizeof(Module11ParticleSet)},
    {&ConstructModule7Set, &InitModule7, &FxModule7Reset, &FxModule7Create, &ReleaseModule7Set, nullptr,
     &FxModule7Release, &FxModule7Destroy, sizeof(EffectModuleBuffers), sizeof(Module7ParticleSet)},
    {&ConstructModule10Set, &InitModule10, &FxModule10Reset, &FxModule10Create, &ReleaseModule10Set, nullptr,
     &FxModule10Release, &FxModule10Destroy, sizeof(EffectModuleBuffers), sizeof(Module10ParticleSet)},
    {&ConstructModule12Set, &InitModule12, &FxModule12Reset, &FxModule12Create, &ReleaseParticlePool, nullptr,
     &FxModule12Release, &FxModule12Destroy, sizeof(EffectModuleBuffers), sizeof(Module12ParticleSet)},
    {&ConstructModule4Set, &InitModule4, &FxModule4Reset, &FxModule4Create, &ReleaseParticlePool, nullptr,
     &FxModule4Release, &FxModule4Destroy, sizeof(EffectModuleBuffers), sizeof(Module4ParticleSet)},
};

// The pair of references of module `i` in a block: game side, render object.
uint32_t SideWord(uint32_t block, std::size_t i) { return block + 8 * uint32_t(i); }
uint32_t RenderWord(uint32_t block, std::size_t i) { return block + 8 * uint32_t(i) + 4; }

// Overwrites the block's words without looking at them, so the block must be zeroed or released
// beforehand or the old objects leak. A failed allocation stores 0 and skips the calls on that
// object; the other modules are still built.
template <std::size_t N> void InitGroup(uint32_t block, const ModuleSlot (&slots)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const ModuleSlot& m = slots[i];
    uint32_t side = console::OperatorNew(m.sideBytes);
    if (side != 0) side = m.construct(side);
    Store<uint32_t>(SideWord(block, i), side);
    const uint32_t render = console::OperatorNew(m.renderBytes);
    if (render != 0) m.reset(render);
    Store<uint32_t>(RenderWord(block, i), render);
    // The set is initialised before the render object is created from it.
    if (side != 0) m.init(side);
    if (render != 0) m.create(render, side);
  }
}

// Can be called again on the same block: a word of 0 is skipped, and each word is zeroed once its
// object is freed. The set goes first, so a render object's release and destroy must not read the
// set it was created with.
template <std::size_t N> void ReleaseGroup(uint32_t block, const ModuleSlot (&slots)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const ModuleSlot& m = slots[i];
    if (const uint32_t side = Load<uint32_t>(SideWord(block, i)); side != 0) {
      m.sideRelease(side);
      if (m.sideDestroy != nullptr) {
        m.sideDestroy(side);
      } else {
        m.sideRelease(side);
      }
      console::OperatorDelete(side);
      Store<uint32_t>(SideWord(block, i), 0);
    }
    if (const uint32_t render = Load<uint32_t>(RenderWord(block, i)); render != 0) {
      m.release(render);
      m.destroy(render);
      console::OperatorDelete(render);
      Store<uint32_t>(RenderWord(block, i), 0);
    }
  }
}

// Dispatch of one record to its handler, by kind, each record field in
// offset order (vectors by address, the kind-5 plane by value).
void CallHandler(int32_t kind, uint32_t handler, uint32_t block, uint32_t record) {
  // Kind 2 gets the whole block; the other kinds get the set of the module they spawn into. The
  // argument types and their order have to match the handler's signature. A new kind needs a case
  // here as well as an entry in WriteEffectRequestHandlers: without the case its handler is never
  // called, although the record is stepped over.
  auto b = GuestRef<EffectGroupB>(block);
  auto i32 = [&](uint32_t offset) { return Load<int32_t>(record + offset); };
  auto f32 = [&](uint32_t offset) { return Load<float>(record + offset); };
  auto vec = [&](uint32_t offset) { return record + offset; };
  switch (kind) {
    case 2: CallGuest(handler, block); break;
    case 3:
      // Vectors start at multiples of 16, so the bytes from 76 to 79 between the last float and
      // the vector at 80 are not read.
      CallGuest(handler, uint32_t(b->module11Set), i32(16), vec(32), vec(48), f32(64), f32(68), f32(72), vec(80));
      break;
    case 4: CallGuest(handler, uint32_t(b->module11Set), i32(16), vec(32)); break;
    case 5:
      CallGuest(handler, uint32_t(b->module7Set), vec(16), vec(32), i32(48), f32(64), f32(68), f32(72), f32(76),
                i32(80), i32(84));
      break;
    case 6: CallGuest(handler, uint32_t(b->module7Set), vec(16), vec(32), f32(48), f32(52), f32(56)); break;
    case 7:
      CallGuest(handler, uint32_t(b->module10Set), vec(16), vec(32), vec(48), f32(64), f32(68), f32(72));
      break;
    case 13:
      CallGuest(handler, uint32_t(b->module12Set), vec(16), vec(32), f32(48), f32(52), f32(56), i32(60), f32(64),
                f32(68));
      break;
    case 15: CallGuest(handler, uint32_t(b->module4Set), vec(16), f32(32), i32(36)); break;
    default: break;
  }
}

}  // namespace

// Also serves as module 3's construct step, which is why it returns the address it was given.
uint32_t ClearEffectPair(uint32_t pair) {
  Store<uint32_t>(pair, 0);
  Store<uint32_t>(pair + 4, 0);
  return pair;
}

// The zeroes matter to ReleaseGroup, which takes any other value for a live object and frees it.
uint32_t InitEffectGroupAObject(uint32_t block) {
  std::memset(GuestToHost(block), 0, sizeof(EffectGroupA));
  return block;
}
uint32_t InitEffectGroupBObject(uint32_t block) {
  std::memset(GuestToHost(block), 0, sizeof(EffectGroupB));
  return block;
}

void InitEffectGroupA(uint32_t block) { InitGroup(block, kGroupA); }
void InitEffectGroupB(uint32_t block) { InitGroup(block, kGroupB); }
void ReleaseEffectGroupA(uint32_t block) { ReleaseGroup(block, kGroupA); }
void ReleaseEffectGroupB(uint32_t block) { ReleaseGroup(block, kGroupB); }

// Safe to repeat, since it releases the old contents first; the block must therefore hold zeroes
// or live references, never raw memory.
void InitEffectGroupC(uint32_t block) {
  ReleaseEffectGroupC(block);
  auto c = GuestRef<EffectGroupC>(block);
  const uint32_t holder = console::OperatorNew(4);
  // CreateEffectNodeTable destroys whatever table the holder names, so the new word has to be 0
  // before that call.
  if (holder != 0) Store<uint32_t>(holder, 0);
  c->nodeTableHolder = holder;
  const uint32_t object = console::OperatorNew(1);
  if (object != 0) ResetModule9Object(object);
  c->module9Object = object;
  if (holder != 0) CreateEffectNodeTable(holder);
  // Module 9 is given the holder, not the table, and so can follow a table that is replaced later.
  if (object != 0) FxModule9Create(object, holder);
}

// Destroying the table clears the word in the holder, and only then is the holder itself freed.
// Both fields are zeroed, which makes a second call do nothing.
void ReleaseEffectGroupC(uint32_t block) {
  auto c = GuestRef<EffectGroupC>(block);
  if (const uint32_t holder = c->nodeTableHolder; holder != 0) {
    DestroyEffectNodeTable(holder);
    console::OperatorDelete(holder);
    c->nodeTableHolder = 0;
  }
  if (const uint32_t object = c->module9Object; object != 0) {
    FxModule9Release(object);
    FxModule9Destroy(object);
    console::OperatorDelete(object);
    c->module9Object = 0;
  }
}

// Any number other than 1 gives module 8's mutex. Neither is recursive: a thread that already
// holds one must not call a function here that takes it.
std::mutex& EffectStepLock(int module) {
  static std::mutex module1, module8;
  return module == 1 ? module1 : module8;
}

// The two locks are taken one after the other, never together, so these functions add no lock
// order to keep. Modules 2 and 3 are reset without a lock.
void ResetEffectGroupA(uint32_t block) {
  if (block == 0) return;
  auto a = GuestRef<EffectGroupA>(block);
  {
    std::lock_guard held(EffectStepLock(1));
    ResetModule1Set(a->module1Set);
  }
  {
    std::lock_guard held(EffectStepLock(8));
    ResetModule8System(a->module8System);
  }
  ResetModule2Set(a->module2Set);
  ResetModule3Particles(a->module3Pool);
}

void PrepareEffectGroupA(uint32_t block) {
  if (block == 0) return;
  auto a = GuestRef<EffectGroupA>(block);
  {
    // One hold covers both the step and the preparation, so that the buffers are built from the
    // state this step left and no other holder of the lock can change the set in between.
    std::lock_guard held(EffectStepLock(1));
    PrepareModule1Set(a->module1Set);
    FxModule1Prepare(a->module1Buffers, a->module1Set);
  }
  {
    std::lock_guard held(EffectStepLock(8));
    StepModule8System(a->module8System);
    FxModule8Prepare(a->module8Buffers, a->module8System);
  }
  PrepareModule2Set(a->module2Set);
  FxModule2Prepare(a->module2Buffers, a->module2Set);
  FxModule2PrepareB();
  StepModule3Particles(a->module3Pool);
  FxModule3Prepare(a->module3Buffers, a->module3Pool);
}

// Each set is stepped before its buffers are prepared from it. Unlike the group A version this one
// does not accept a block of 0.
void PrepareEffectGroupB(uint32_t block) {
  auto b = GuestRef<EffectGroupB>(block);
  PrepareModule11Set(b->module11Set);
  FxModule11Prepare(b->module11Buffers, b->module11Set);
  PrepareModule7Set(b->module7Set);
  FxModule7Prepare(b->module7Buffers, b->module7Set);
  PrepareModule10Set(b->module10Set);
  FxModule10Prepare(b->module10Buffers, b->module10Set);
  PrepareModule12Set(b->module12Set);
  FxModule12Prepare(b->module12Buffers, b->module12Set);
  PrepareModule4Set(b->module4Set);
  FxModule4Prepare(b->module4Buffers, b->module4Set);
}

void SwapEffectGroupABuffers(uint32_t block) {
  auto a = GuestRef<EffectGroupA>(block);
  FxModule1SwapBuffers(a->module1Buffers);
  FxModule8SwapBuffers(a->module8Buffers);
  FxModule2SwapBuffers(a->module2Buffers);
  FxModule3SwapBuffers(a->module3Buffers);
}

void SwapEffectGroupAUnlessPaused(uint32_t system) {
  // While effects are paused, group A's buffers stay as they are.
  if (EffectsPaused() || system == 0) return;
  if (const uint32_t block = GuestRef<EffectSystem>(system)->groupA; block != 0) SwapEffectGroupABuffers(block);
}

void SwapEffectGroupBBuffers(uint32_t block) {
  auto b = GuestRef<EffectGroupB>(block);
  FxModule11SwapBuffers(b->module11Buffers);
  FxModule7SwapBuffers(b->module7Buffers);
  FxModule10SwapBuffers(b->module10Buffers);
  FxModule12SwapBuffers(b->module12Buffers);
  FxModule4SwapBuffers(b->module4Buffers);
}

// Also the handler for requests of kind 2, the one kind that is passed the block; it then runs
// with the request buffer's lock held.
void ClearEffectGroupB(uint32_t block) {
  auto b = GuestRef<EffectGroupB>(block);
  ResetModule11Set(b->module11Set);
  ResetModule7Set(b->module7Set);
  ResetModule10Set(b->module10Set);
  ResetModule12Set(b->module12Set);
  ResetModule4Set(b->module4Set);
}

void ClearEffectNodeCount(uint32_t block) {
  if (block == 0) return;
  // Releases the trails but leaves the point slots filled, so emitters keep their descriptions. A
  // holder without a table is accepted, as ResetEffectNodeGroups returns on 0.
  if (const uint32_t holder = GuestRef<EffectGroupC>(block)->nodeTableHolder; holder != 0) {
    ResetEffectNodeGroups(Load<uint32_t>(holder));
  }
}

// Walks the read half from its base to the end taken at the start. The cursor lives in guest
// memory because DispatchEffectRequests moves it through its address. The lock is let go before
// the walk, since that function takes it again for each record.
void DispatchEffectBuffer(uint32_t block, uint32_t buffer) {
  auto b = GuestRef<EffectRequestBuffer>(buffer);
  const uint32_t lock = buffer + uint32_t(offsetof(EffectRequestBuffer, lock));
  GuestStackFrame frame;
  const uint32_t cursor = frame.Allocate(4);
  EnterLock(lock);
  Store<uint32_t>(cursor, b->readBase);
  const uint32_t end = b->readEnd;
  LeaveLock(lock);
  // An empty half, with base equal to end, makes no call at all.
  while (Load<uint32_t>(cursor) < end) {
    const uint32_t before = Load<uint32_t>(cursor);
    DispatchEffectRequests(block, buffer, cursor);
    if (Load<uint32_t>(cursor) == before) break;  // a bad kind: the rest of the half is not read
    g_dispatched.fetch_add(1, std::memory_order_relaxed);
    // The record is read again at its old address for the count; the bound keeps an odd kind from
    // indexing past the array.
    if (const uint32_t kind = Load<uint32_t>(before); kind < g_dispatched_by_kind.size()) {
      g_dispatched_by_kind[kind].fetch_add(1, std::memory_order_relaxed);
    }
  }
  EnterLock(lock);
  // Marks the half as empty, including any records left behind a bad kind, so they are not tried
  // again on the next call.
  b->readEnd = uint32_t(b->readBase);
  LeaveLock(lock);
}

// Handles the one record at the cursor and moves the cursor past it. An unmoved cursor is the
// signal for a bad record, on which the caller ends its walk. The buffer's lock is held while the
// handler runs.
void DispatchEffectRequests(uint32_t block, uint32_t buffer, uint32_t cursor) {
  const uint32_t lock = buffer + uint32_t(offsetof(EffectRequestBuffer, lock));
  EnterLock(lock);
  const uint32_t record = Load<uint32_t>(cursor);
  const int32_t kind = Load<int32_t>(record);
  // Kinds below 2, negative ones included, count as size 0 without a lookup.
  const uint32_t size = kind >= 2 ? GetEffectRequestSize(kind) : 0;
  if (size != 0) {
    // A known kind without a handler is not an error: the cursor still moves on by its size, and
    // the caller counts it as walked.
    if (const uint32_t handler = Load<uint32_t>(kEffectRequestHandlers + 4 * uint32_t(kind)); handler != 0) {
      CallHandler(kind, handler, block, record);
    }
    Store<uint32_t>(cursor, record + size);
  } else if (g_bad_kind_logged.First()) {
    if (auto* log = CoreLogger()) {
      log->error("[effects] request of kind {} at {:08X}: no such kind; the rest of the requests are dropped", kind,
                 record);
    }
  }
  LeaveLock(lock);
}

// Reading and zeroing are one atomic step, so a record counted meanwhile shows up in this take or
// the next, never in both.
uint32_t TakeDispatchedEffectRequests() { return g_dispatched.exchange(0); }

std::array<uint32_t, kEffectRequestKindCount> TakeDispatchedEffectRequestsByKind() {
  std::array<uint32_t, kEffectRequestKindCount> counts{};
  // Each kind is taken on its own; while a walk is running, the sum can differ from
  // TakeDispatchedEffectRequests.
  for (std::size_t kind = 0; kind < counts.size(); ++kind) counts[kind] = g_dispatched_by_kind[kind].exchange(0);
  return counts;
}

void WriteEffectRequestHandlers() {
  // Everything is zeroed first, so kinds without an entry below, such as 8 to 12 and 14, are
  // stepped over instead of calling a stale address.
  for (uint32_t kind = 0; kind < uint32_t(kEffectRequestKindCount); ++kind) {
    Store<uint32_t>(kEffectRequestHandlers + 4 * kind, 0);
  }
  auto put = [](uint32_t kind, uint32_t address) { Store<uint32_t>(kEffectRequestHandlers + 4 * kind, address); };
  put(2, rex::HostRoutineAddress<&ClearEffectGroupB>());
  put(3, rex::HostRoutineAddress<&SpawnModule11Particles>());
  put(4, rex::HostRoutineAddress<&SetModule11Anchor>());
  put(5, rex::HostRoutineAddress<&SpawnModule7Particles>());
  put(6, rex::HostRoutineAddress<&SpawnModule7Swirl>());
  put(7, rex::HostRoutineAddress<&SpawnModule10Particle>());
  put(13, rex::HostRoutineAddress<&SpawnModule12Particles>());
  put(15, rex::HostRoutineAddress<&SpawnModule4Particle>());
}

}  // namespace game

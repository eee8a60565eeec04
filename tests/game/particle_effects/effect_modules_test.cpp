// The effect modules' state and lifecycle: create, swap (reference, copy
// and exchange styles), release; and the groups' build and release orders.
#include <functional>
#include <string>
#include <vector>

#include "effect_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::EffectModuleBuffers;

// One guest address serves as the module object in the single-module tests. It is read as
// EffectModuleBuffers or as Module2Buffers, depending on the module.
constexpr uint32_t kObject = 0x40040000;

class EffectModuleTest : public vk8test::EffectTest {
 protected:
  rex::GuestRef<EffectModuleBuffers> Object() { return Record<EffectModuleBuffers>(kObject); }
  // Gives the guest address of a count, not its value: Count(1) is kObject + 12. The
  // reference-style modules publish these addresses, so the tests compare them directly.
  static uint32_t Count(uint32_t n) { return kObject + 8 + 4 * n; }
  static uint32_t Size(uint32_t block) { return rex::memory::GeneralHeap().BlockSize(block); }
};

// The reference-style modules: their routines and state words.
struct ReferenceModule {
  const char* name;
  void (*reset)(uint32_t);
  void (*create)(uint32_t, uint32_t);
  void (*release)(uint32_t);
  void (*swap)(uint32_t);
  std::function<std::array<uint32_t, 5>()> words;  // game buffer, game count, render buffer, render count, vertices
  uint32_t bufferBytes;
  uint32_t vertexBytes;
};

// The lambda keeps only the member pointer and looks up EffectModules() on each call. It therefore
// sees the state after every reset, create or swap, and a row stays usable when the static table
// outlives one test's guest memory.
template <typename S> std::function<std::array<uint32_t, 5>()> Words(S game::EffectModuleState::*member) {
  return [member] {
    const S& s = game::EffectModules().get()->*member;
    return std::array<uint32_t, 5>{s.gameBuffer, s.gameCountRef, s.renderBuffer, s.renderCountRef, s.vertexArray};
  };
}

const std::vector<ReferenceModule>& ReferenceModules() {
  using M = game::EffectModuleState;
  static const std::vector<ReferenceModule> modules = {
      {"module 1", &game::FxModule1Reset, &game::FxModule1Create, &game::FxModule1Release, &game::FxModule1SwapBuffers,
       Words(&M::module1), game::kModule1BufferBytes, game::kModule1VertexBytes},
      {"module 3", &game::FxModule3Reset, &game::FxModule3Create, &game::FxModule3Release, &game::FxModule3SwapBuffers,
       Words(&M::module3), game::kModule3BufferBytes, game::kModule3VertexBytes},
      {"module 4", &game::FxModule4Reset, &game::FxModule4Create, &game::FxModule4Release, &game::FxModule4SwapBuffers,
       Words(&M::module4), game::kModule4BufferBytes, game::kModule4VertexBytes},
      {"module 8", &game::FxModule8Reset, &game::FxModule8Create, &game::FxModule8Release, &game::FxModule8SwapBuffers,
       Words(&M::module8), game::kModule8BufferBytes, game::kModule8VertexBytes},
      {"module 12", &game::FxModule12Reset, &game::FxModule12Create, &game::FxModule12Release,
       &game::FxModule12SwapBuffers, Words(&M::module12), game::kModule12BufferBytes, game::kModule12VertexBytes},
  };
  return modules;
}

TEST_F(EffectModuleTest, ReferenceStyleCreateSwapAndRelease) {
  for (const ReferenceModule& m : ReferenceModules()) {
    SCOPED_TRACE(m.name);
    auto o = Object();
    // The filler makes the index check below meaningful: a 0 there must have been written by the
    // reset and cannot be left over from fresh memory.
    std::memset(o.get(), 0x55, sizeof(EffectModuleBuffers));
    m.reset(kObject);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(o->index, 0u);
    // Create frees buffers that remain from an earlier create, as the second create below shows,
    // so the filled object has to be reset before this call.
    m.create(kObject, 0);
    const uint32_t b0 = o->buffer[0], b1 = o->buffer[1];
    const uint32_t vertices = m.words()[4];
    EXPECT_EQ(Size(b0), m.bufferBytes);
    EXPECT_EQ(Size(b1), m.bufferBytes);
    EXPECT_EQ(Size(vertices), m.vertexBytes);
    // Game side writes buffer 0, render side reads buffer 1 with count 1 = 0.
    EXPECT_EQ(m.words(), (std::array<uint32_t, 5>{b0, Count(0), b1, Count(1), vertices}));
    EXPECT_EQ(o->count[1], 0u);
    // The swap flips the index and exchanges the two sides' buffer and count addresses together.
    // The vertex array has no second copy and stays where it is.
    m.swap(kObject);
    EXPECT_EQ(o->index, 1u);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 5>{b1, Count(1), b0, Count(0), vertices}));
    m.swap(kObject);
    EXPECT_EQ(o->index, 0u);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 5>{b0, Count(0), b1, Count(1), vertices}));
    // Any index other than 0 swaps to 0.
    o->index = 5;
    m.swap(kObject);
    EXPECT_EQ(o->index, 0u);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 5>{b0, Count(0), b1, Count(1), vertices}));
    // A second create frees the first buffers and stores index 0.
    o->index = 1;
    // Three blocks of this module are live here: two buffers and the vertex array. The second
    // create has to free as many as it allocates, so the total must not move.
    const auto live = rex::memory::GeneralHeap().LiveBlocks();
    m.create(kObject, 0);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live);
    EXPECT_EQ(o->index, 0u);
    m.release(kObject);
    EXPECT_EQ(o->buffer[0], 0u);
    EXPECT_EQ(o->buffer[1], 0u);
    EXPECT_EQ(m.words()[4], 0u);
    // The three blocks are the two buffers and the vertex array. The counts live inside the object
    // and own no heap block.
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 3);
    m.release(kObject);  // nothing twice
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 3);
  }
}

// In these modules the render side holds the count itself and not its address. The game side can
// then refill its own count after a swap without changing what the render side draws with.
struct CopyModule {
  const char* name;
  void (*reset)(uint32_t);
  void (*create)(uint32_t, uint32_t);
  void (*release)(uint32_t);
  void (*swap)(uint32_t);
  std::function<std::array<uint32_t, 2>()> words;  // render buffer, render count
  uint32_t bufferBytes;
  int lock;
};

// Works like Words, reading the state afresh on each call, but returns only the render pair.
template <typename S> std::function<std::array<uint32_t, 2>()> CopyWords(S game::EffectModuleState::*member) {
  return [member] {
    const S& s = game::EffectModules().get()->*member;
    return std::array<uint32_t, 2>{s.renderBuffer, s.renderCount};
  };
}

TEST_F(EffectModuleTest, CopyStyleCreateSwapAndRelease) {
  using M = game::EffectModuleState;
  const std::vector<CopyModule> modules = {
      {"module 7", &game::FxModule7Reset, &game::FxModule7Create, &game::FxModule7Release, &game::FxModule7SwapBuffers,
       CopyWords(&M::module7), game::kModule7BufferBytes, game::kModule7LockPosition},
      {"module 10", &game::FxModule10Reset, &game::FxModule10Create, &game::FxModule10Release,
       &game::FxModule10SwapBuffers, CopyWords(&M::module10), game::kModule10BufferBytes, game::kModule10LockPosition},
      {"module 11", &game::FxModule11Reset, &game::FxModule11Create, &game::FxModule11Release,
       &game::FxModule11SwapBuffers, CopyWords(&M::module11), game::kModule11BufferBytes, game::kModule11LockPosition},
  };
  for (const CopyModule& m : modules) {
    SCOPED_TRACE(m.name);
    auto o = Object();
    m.reset(kObject);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 2>{0, 0}));
    m.create(kObject, 0);
    const uint32_t b0 = o->buffer[0], b1 = o->buffer[1];
    EXPECT_EQ(Size(b0), m.bufferBytes);
    // After create the index is 0, so the game side has buffer 0 and the render side starts on
    // buffer 1 with nothing to draw.
    EXPECT_EQ(m.words(), (std::array<uint32_t, 2>{b1, 0}));
    // Index 0 is the game side's half at this point, so the swap must hand over buffer 0 together
    // with this 17.
    o->count[0] = 17;
    m.swap(kObject);
    EXPECT_EQ(o->index, 1u);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 2>{b0, 17})) << "the count is copied at the swap";
    // The 18 is a decoy. The index is now 1, so the next swap must take count 1, which is 4, along
    // with buffer 1.
    o->count[0] = 18;
    o->count[1] = 4;
    m.swap(kObject);
    EXPECT_EQ(o->index, 0u);
    EXPECT_EQ(m.words(), (std::array<uint32_t, 2>{b1, 4}));
    m.release(kObject);
    EXPECT_EQ(o->buffer[0], 0u);
    EXPECT_EQ(o->buffer[1], 0u);
  }
  EXPECT_EQ(Size(Modules()->module10.vertexArray), 0u) << "module 10's vertex array went with its release";
}

TEST_F(EffectModuleTest, ModuleTwoCreateLaysOutItsFourBuffersAndTheSwapExchangesThePairs) {
  // Module 2 has its own record layout: the object owns two buffers and two side blocks, and the
  // module state owns two more of each.
  auto o = Record<game::Module2Buffers>(kObject);
  auto& s = Modules()->module2;
  game::FxModule2Reset(kObject);
  game::FxModule2Create(kObject, 0);
  // The game side gets the second buffer and side block of the object's pairs. The same two
  // addresses must appear in the object and in the module state.
  const uint32_t buffer1 = o->buffer[1], side1 = o->sideBlock[1];
  EXPECT_EQ(o->gameBuffer, buffer1);
  EXPECT_EQ(o->gameSideBlock, side1);
  EXPECT_EQ(o->unused, 0u);
  EXPECT_EQ(Size(o->buffer[0]), game::kModule2BufferBytes);
  EXPECT_EQ(Size(o->sideBlock[0]), game::kModule2SideBlockBytes);
  EXPECT_EQ(s.currentRenderBuffer, s.ownedBuffer[0]);
  EXPECT_EQ(s.stagedRenderBuffer, s.ownedBuffer[1]);
  EXPECT_EQ(s.currentRenderSideBlock, s.ownedSideBlock[0]);
  EXPECT_EQ(s.stagedSideBlock, s.ownedSideBlock[1]);
  EXPECT_EQ(s.gameBuffer, buffer1);
  EXPECT_EQ(s.gameSideBlock, side1);
  // The addresses are saved before the swaps so that the checks can follow each block. One swap
  // exchanges the current and staged blocks, and a second puts them back.
  const uint32_t b2 = s.ownedBuffer[0], b3 = s.ownedBuffer[1], s2 = s.ownedSideBlock[0], s3 = s.ownedSideBlock[1];
  game::FxModule2SwapBuffers(kObject);
  EXPECT_EQ(s.currentRenderBuffer, b3);
  EXPECT_EQ(s.stagedRenderBuffer, b2);
  EXPECT_EQ(s.currentRenderSideBlock, s3);
  EXPECT_EQ(s.stagedSideBlock, s2);
  game::FxModule2SwapBuffers(kObject);
  EXPECT_EQ(s.currentRenderBuffer, b2);
  EXPECT_EQ(s.currentRenderSideBlock, s2);
  const auto live = rex::memory::GeneralHeap().LiveBlocks();
  game::FxModule2Release(kObject);
  // Eight blocks go: two buffers and two side blocks from the object, and the same again from the
  // module state.
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 8);
  EXPECT_EQ(o->buffer[0], 0u);
  EXPECT_EQ(s.ownedBuffer[1], 0u);
}

TEST_F(EffectModuleTest, ModuleNineCreateZeroesItsFortyCounts) {
  auto& s = Modules()->module9;
  // The reset hands its argument back, so a caller can pass the result straight on.
  EXPECT_EQ(game::FxModule9Reset(kObject), kObject);
  game::FxModule9Create(kObject, 0);
  // The loop below reads through this address, so a null block has to end the test here.
  ASSERT_NE(s.block, 0u);
  EXPECT_EQ(Size(s.buffer), game::kModule9VertexBytes);
  for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(ReadBE<uint32_t>(s.block + 4 * i), 0u);
  game::FxModule9Release(kObject);
  EXPECT_EQ(s.buffer, 0u);
  EXPECT_EQ(s.block, 0u);
}

TEST_F(EffectModuleTest, ASwapWaitsWhileTheRenderSideHoldsTheModuleLock) {
  auto o = Object();
  game::FxModule7Reset(kObject);
  game::FxModule7Create(kObject, 0);
  const uint32_t lock = game::ModuleLockAt(game::kModule7LockPosition);
  // The test thread plays the render side and takes the lock before the swapping thread exists, so
  // the swap cannot get in first.
  game::EnterLock(lock);
  std::atomic<bool> swapped{false};
  {
    vk8test::GuestThread swap([&] {
      game::FxModule7SwapBuffers(kObject);
      swapped = true;
      return 0u;
    });
    // The swapping thread is queued on the lock (its count rose past 0).
    vk8test::AwaitTrue([&] { return game::LoadSharedWord(lock + 16) != 0; });
    EXPECT_FALSE(swapped.load());
    EXPECT_EQ(Modules()->module7.renderBuffer, o->buffer[1]);
    // The lock has to be left inside this scope. The checks after it rely on the thread having
    // finished when swap is destroyed, and it cannot finish while the lock is held.
    game::LeaveLock(lock);
  }
  EXPECT_TRUE(swapped.load());
  EXPECT_EQ(Modules()->module7.renderBuffer, o->buffer[0]);
  game::FxModule7Release(kObject);
}

// Game locks: InitLock hands its argument back (initialisers chain it); a lock
// entered twice on one thread is held until it has been left twice, and then
// another thread takes it.
TEST_F(EffectModuleTest, AGameLockIsRecursiveOnItsOwnerAndFreeAfterAsManyLeaves) {
  constexpr uint32_t kLock = 0x40050000;
  constexpr uint32_t kNeighbour = kLock + sizeof(game::ModuleLock);
  // A marker word directly behind the lock shows whether initialising it writes past its own size.
  WriteBE<uint32_t>(kNeighbour, 0xA5A5A5A5);
  EXPECT_EQ(game::InitLock(kLock), kLock);
  EXPECT_EQ(ReadBE<uint32_t>(kNeighbour), 0xA5A5A5A5u) << "the 28-byte lock keeps to its bytes";
  game::EnterLock(kLock);
  game::EnterLock(kLock);
  // Two enters and one leave keep the lock held once, so the other thread must still queue.
  game::LeaveLock(kLock);
  std::atomic<bool> entered{false};
  {
    vk8test::GuestThread other([&] {
      game::EnterLock(kLock);
      entered = true;
      game::LeaveLock(kLock);
      return 0u;
    });
    // The other thread is queued on the lock while it is still held once.
    vk8test::AwaitTrue([&] { return game::LoadSharedWord(kLock + 16) != 0; });
    EXPECT_FALSE(entered.load());
    // This second leave balances the second enter, and only now can the other thread get in.
    game::LeaveLock(kLock);
  }
  EXPECT_TRUE(entered.load());
}

// --- Groups -------------------------------------------------------------------

TEST_F(EffectModuleTest, GroupsBuildEveryModuleAndTheirReleaseFreesEverything) {
  auto& heap = rex::memory::GeneralHeap();
  // The baseline is taken before any group exists, so an equal count at the end means that every
  // block the groups allocated was freed.
  const auto live = heap.LiveBlocks();
  const uint32_t a = 0x40041000, b = 0x40041100, c = 0x40041200;
  Claim(a, sizeof(game::EffectGroupA));
  Claim(b, sizeof(game::EffectGroupB));
  Claim(c, sizeof(game::EffectGroupC));
  // The object initialisers return the address they were given, which lets each call feed the step
  // that builds the modules. The inner call has to run first.
  game::InitEffectGroupA(game::InitEffectGroupAObject(a));
  game::InitEffectGroupB(game::InitEffectGroupBObject(b));
  game::InitEffectGroupC(game::ClearEffectPair(c));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(ReadBE<uint32_t>(a + 4 * i), 0u) << "group A word " << i;
  for (uint32_t i = 0; i < 10; ++i) EXPECT_NE(ReadBE<uint32_t>(b + 4 * i), 0u) << "group B word " << i;
  EXPECT_NE(ReadBE<uint32_t>(c), 0u);
  EXPECT_NE(ReadBE<uint32_t>(c + 4), 0u);
  // Each render module object is that module's: its swap moves its own state.
  auto group_a = rex::GuestRef<game::EffectGroupA>(a);
  // A module's state is found globally, while the group holds the module's object. Comparing the
  // two shows that the group wired each object to the right module.
  EXPECT_EQ(Modules()->module8.gameBuffer, rex::GuestRef<EffectModuleBuffers>(group_a->module8Buffers)->buffer[0]);
  EXPECT_EQ(Modules()->module2.gameBuffer, rex::GuestRef<game::Module2Buffers>(group_a->module2Buffers)->gameBuffer);
  EXPECT_NE(Modules()->module9.buffer, 0u);
  game::SwapEffectGroupABuffers(a);
  game::SwapEffectGroupBBuffers(b);
  auto group_b = rex::GuestRef<game::EffectGroupB>(b);
  // Only objects with the EffectModuleBuffers layout are listed, since the loop reads their index.
  // Module 2 has another layout and is left out. The casts turn the guest fields into plain
  // integers of one type.
  for (uint32_t buffers : {uint32_t(group_a->module1Buffers), uint32_t(group_a->module8Buffers),
                           uint32_t(group_a->module3Buffers), uint32_t(group_b->module11Buffers),
                           uint32_t(group_b->module7Buffers), uint32_t(group_b->module10Buffers),
                           uint32_t(group_b->module12Buffers), uint32_t(group_b->module4Buffers)}) {
    EXPECT_EQ(rex::GuestRef<EffectModuleBuffers>(buffers)->index, 1u);
  }
  game::ReleaseEffectGroupA(a);
  game::ReleaseEffectGroupB(b);
  game::ReleaseEffectGroupC(c);
  // The zeroed words are what lets the second release below find nothing to free.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadBE<uint32_t>(a + 4 * i), 0u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ReadBE<uint32_t>(b + 4 * i), 0u);
  EXPECT_EQ(heap.LiveBlocks(), live);
  game::ReleaseEffectGroupA(a);  // twice frees nothing twice
  EXPECT_EQ(heap.LiveBlocks(), live);
}

TEST_F(EffectModuleTest, WhilePausedTheGroupASwapLeavesEveryIndex) {
  const uint32_t system = 0x40041300, a = 0x40041400;
  Claim(system, sizeof(game::EffectSystem));
  Claim(a, sizeof(game::EffectGroupA));
  game::InitEffectGroupA(game::InitEffectGroupAObject(a));
  // The paused swap is given the system and not the group, so the group must be linked here first.
  rex::GuestRef<game::EffectSystem>(system)->groupA = a;
  auto group_a = rex::GuestRef<game::EffectGroupA>(a);
  // The index is read through the guest object on each call, so the same lambda serves before and
  // after a swap.
  auto index = [&] { return rex::GuestRef<EffectModuleBuffers>(group_a->module1Buffers)->index; };
  // Module 2 shows a swap by its exchanged render buffer, so this address is kept for comparison.
  const uint32_t render = Modules()->module2.currentRenderBuffer;
  auto game_object = PausableGame();
  // This flag alone is enough to hold the swap back. Clearing it lets the very next call swap,
  // with no other step in between.
  game_object->pauseFlagB = 1;
  game::SwapEffectGroupAUnlessPaused(system);
  EXPECT_EQ(index(), 0u);
  EXPECT_EQ(Modules()->module2.currentRenderBuffer, render);
  game_object->pauseFlagB = 0;
  game::SwapEffectGroupAUnlessPaused(system);
  EXPECT_EQ(index(), 1u);
  EXPECT_NE(Modules()->module2.currentRenderBuffer, render);
  game::ReleaseEffectGroupA(a);
}

}  // namespace

// Managed targets and cube targets, and the keyed table of packets 58-61.
#include "game/graphics_device/managed_targets.h"
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

namespace rg = rex::graphics;
using game::ManagedTarget;
using vk8test::GraphicsTest;

// Guest address of the words that receive the texture addresses. Words are 4 bytes apart, so key 5
// uses 0x40000014.
constexpr uint32_t kTextureWords = 0x40000000;  // one word per key
// Differs from 0 on purpose: a create whose record allocation failed writes 0, and a refused
// create writes nothing, so the two can be told apart.
constexpr uint32_t kUntouched = 0xDDDDDDDD;

// Runs the commands on a started manager. A create enters a record in a table of 16 entries under
// its key and writes the texture's address to the key's word. A release takes the entry out and
// returns the record, which ReleaseManagedSurface then frees. A bind selects an entry, and a
// resolve copies the selected target to its texture and drops the selection. Each Exec call only
// does the table's part, so its result has to be passed to the matching second call.
class ManagedTargetTest : public GraphicsTest {
 protected:
  void SetUp() override {
    // The base set-up has to run before Start, and Start before any target is created.
    GraphicsTest::SetUp();
    Start();
    for (uint32_t key = 0; key < 32; ++key) WriteBE<uint32_t>(TextureWord(key), kUntouched);
  }
  static uint32_t TextureWord(uint32_t key) { return kTextureWords + 4 * key; }
  // Packet 58: a 64 x 32 target under the key.
  void Create(uint32_t key, uint32_t width = 64, uint32_t height = 32) {
    game::ExecCreateTargetCommand(game::CreateManagedSurface(width, height, 0, 1), key, TextureWord(key));
  }
  static rex::GuestRef<ManagedTarget> Record(uint32_t target) { return rex::GuestRef<ManagedTarget>(target); }
  // Returns 0 for a key that is not in the table, but also for an entry whose record is null, so a
  // test that must tell these apart reads the entry itself. Key 0 matches the first free entry.
  uint32_t RecordOfKey(uint32_t key) const {
    for (const auto& entry : globals()->ManagedTargets) {
      if (entry.key == key) return entry.record;
    }
    return 0;
  }
  std::size_t Resolves() const { return Recorded<rg::ResolveTarget>().size(); }
};

// The size equals the scene target's, so the depth surface's base can be checked with the same
// sum: 18 x 50 tiles put it at 900.
TEST_F(ManagedTargetTest, ACreatedTargetHasItsSurfacesAndHandsOutItsTexture) {
  Create(5, 1440, 800);
  const uint32_t target = RecordOfKey(5);
  ASSERT_NE(target, 0u);
  const auto t = Record(target);
  EXPECT_EQ(ReadBE<uint32_t>(TextureWord(5)), uint32_t(t->Texture));
  const auto texture = rex::GuestRef<console::TextureHeader>(t->Texture);
  EXPECT_EQ(uint32_t(texture->Format), 0x18280186u);
  EXPECT_EQ(uint32_t(texture->Usage), 1u);
  EXPECT_EQ(uint32_t(Surface(t->ColourSurface)->TileBase), 0u);
  EXPECT_EQ(uint32_t(Surface(t->ColourSurface)->Format), 0x18280186u);
  EXPECT_EQ(uint32_t(Surface(t->DepthSurface)->TileBase), 900u) << "behind one colour surface";
  EXPECT_EQ(uint32_t(Surface(t->DepthSurface)->Format), 0x1A220197u);

  // Without the render-target flag only the texture is made.
  const uint32_t plain = game::CreateManagedSurface(16, 16, 0, 0);
  EXPECT_EQ(uint32_t(Record(plain)->ColourSurface), 0u);
  EXPECT_EQ(uint32_t(Record(plain)->DepthSurface), 0u);
  EXPECT_EQ(uint32_t(rex::GuestRef<console::TextureHeader>(Record(plain)->Texture)->Usage), 0u);
  // This record was never entered under a key, so the test still owns it and has to release it.
  game::ReleaseManagedResource(plain);
}

// The command takes over the record it is given. When no entry is free it must release the record
// and its resources itself, as nothing else holds their address.
TEST_F(ManagedTargetTest, TheSeventeenthCreateFindsNoEntryAndIsReleased) {
  for (uint32_t key = 1; key <= 16; ++key) Create(key);
  // Both baselines are taken with the table already full, so they include the 16 targets that must
  // survive.
  const std::size_t live = console::LiveResources().size();
  const uint64_t blocks = rex::memory::GeneralHeap().LiveBlocks();
  vk8test::LogCapture log;
  Create(17);
  EXPECT_EQ(ReadBE<uint32_t>(TextureWord(17)), kUntouched);
  EXPECT_EQ(RecordOfKey(17), 0u);
  EXPECT_EQ(console::LiveResources().size(), live) << "its texture and surfaces are released";
  console::Present(device());  // their memory returns once the frame that may name them is handed over
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks);
  EXPECT_TRUE(log.Contains("Managed target table is full"));
  for (uint32_t key = 1; key <= 16; ++key) {
    EXPECT_EQ(ReadBE<uint32_t>(TextureWord(key)), uint32_t(Record(RecordOfKey(key))->Texture)) << key;
  }
  // A release frees an entry for the next create.
  game::ReleaseManagedSurface(game::ExecReleaseTargetCommand(9));
  Create(18);
  // Keys 1 to 16 filled the entries in order, so key 9 sat at index 8 and its entry is the only
  // free one.
  EXPECT_EQ(uint32_t(globals()->ManagedTargets[8].key), 18u);
}

// The release splits ownership: the surfaces and the record go, while the texture lives on for
// whoever read its address from the word.
TEST_F(ManagedTargetTest, ReleaseLeavesTheTextureToTheRegistryAndIgnoresUnknownKeys) {
  Create(7);
  const uint32_t target = RecordOfKey(7);
  // Read before the release, because the record's memory is gone afterwards.
  const uint32_t texture = Record(target)->Texture;
  const uint32_t colour = Record(target)->ColourSurface, depth = Record(target)->DepthSurface;
  const std::size_t live = console::LiveResources().size();

  // Keys that are not in the table, 0 among them (a free entry's key).
  for (uint32_t key : {8u, 0u}) {
    const uint32_t record = game::ExecReleaseTargetCommand(key);
    EXPECT_EQ(record, 0u) << key;
    // Passing on the 0 of an unknown key must be harmless, since callers chain the two calls
    // without a check.
    game::ReleaseManagedSurface(record);
    EXPECT_EQ(game::ExecBindTargetCommand(key), 0u) << key;
  }
  EXPECT_EQ(console::LiveResources().size(), live);
  EXPECT_EQ(uint32_t(globals()->SelectedManagedTarget), 0u);

  // Packet 59: the entry goes free, both surfaces and the record go, the
  // texture stays.
  game::ReleaseManagedSurface(game::ExecReleaseTargetCommand(7));
  EXPECT_EQ(RecordOfKey(7), 0u);
  EXPECT_FALSE(Live(colour));
  EXPECT_FALSE(Live(depth));
  EXPECT_TRUE(Live(texture));
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(target), 0u);
  EXPECT_EQ(game::ExecReleaseTargetCommand(7), 0u) << "a second release finds nothing";
  console::ReleaseResource(texture);  // as the registry would
}

// Key 0 marks a free entry, so a target stored under it could not be told from an empty place.
// Without a word there is nowhere to hand out the texture. In both cases the command releases the
// target it was given.
TEST_F(ManagedTargetTest, AKeyZeroTargetOrOneWithoutATextureWordIsRefused) {
  struct Case {
    uint32_t key;
    bool word;  // a texture word at a real address, else at 0
    const char* logged;
  } cases[] = {
      {0, true, "key 0 refused"},
      {5, false, "Managed target of key 00000005 without a texture word refused and released"},
  };
  const std::size_t live = console::LiveResources().size();
  // Remembered so that a stray write through the null word address shows up as a change.
  const uint32_t zero_page = rex::Load<uint32_t>(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    vk8test::LogCapture log;
    game::ExecCreateTargetCommand(game::CreateManagedSurface(64, 32, 0, 1), c.key, c.word ? TextureWord(c.key) : 0);
    EXPECT_EQ(ReadBE<uint32_t>(TextureWord(c.key)), kUntouched);
    EXPECT_EQ(rex::Load<uint32_t>(0), zero_page) << "nothing is written at address 0";
    EXPECT_EQ(RecordOfKey(c.key), 0u);
    EXPECT_EQ(console::LiveResources().size(), live) << "the target is released";
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

TEST_F(ManagedTargetTest, ReleasingTheSelectedTargetClearsTheSelection) {
  Create(3);
  Create(4);
  // Releasing another key keeps the selection; releasing the selected one
  // clears it, so that a resolve reaches neither the freed record nor a
  // later target in the same entry that no bind selected.
  game::BindManagedTargets(game::ExecBindTargetCommand(3));
  game::ReleaseManagedSurface(game::ExecReleaseTargetCommand(4));
  // The selection is the address of a table entry, not of the record in it. Key 3 was created
  // first and sits in entry 0.
  EXPECT_EQ(uint32_t(globals()->SelectedManagedTarget), game::ManagedTargetEntryAddress(0));
  game::ReleaseManagedSurface(game::ExecReleaseTargetCommand(3));
  EXPECT_EQ(uint32_t(globals()->SelectedManagedTarget), 0u);
  Create(9);
  ASSERT_EQ(uint32_t(globals()->ManagedTargets[0].key), 9u) << "the freed entry is taken again";
  // Entry 0 now holds key 9. Had the old selection survived, this would resolve a target that was
  // never bound.
  game::ResolveManagedTarget(game::ExecResolveTargetCommand());
  EXPECT_EQ(Resolves(), 0u);
}

// Binding works on the device and the extent but leaves the records of the manager's own targets
// alone, so those still name the scene target while another surface is bound.
TEST_F(ManagedTargetTest, BindSelectsTheTargetAndOneResolveConsumesTheSelection) {
  Create(3);
  Create(4, 128, 96);
  const uint32_t target = RecordOfKey(4);
  const uint32_t scene = globals()->SceneTarget;

  // Packet 61 without a selection does nothing.
  game::ResolveManagedTarget(game::ExecResolveTargetCommand());
  EXPECT_EQ(Resolves(), 0u);

  game::BindManagedTargets(game::ExecBindTargetCommand(4));
  // Key 4 was created second and therefore sits in entry 1.
  EXPECT_EQ(uint32_t(globals()->SelectedManagedTarget), game::ManagedTargetEntryAddress(1));
  EXPECT_EQ(BoundSurface(0), uint32_t(Record(target)->ColourSurface));
  EXPECT_EQ(BoundDepth(), uint32_t(Record(target)->DepthSurface));
  EXPECT_EQ(uint32_t(extent()->width), 128u);
  EXPECT_EQ(uint32_t(extent()->height), 96u);
  EXPECT_EQ(uint32_t(globals()->BoundTargets[0]), scene) << "the bound-target records are not touched";
  EXPECT_EQ(uint32_t(globals()->CurrentColourTarget), scene);

  // 0.25 has an exact float form, so the recorded clear value can be compared for equality. The
  // constant differs from its usual 0 to show that the resolve reads it from memory.
  WriteBE<float>(game::kImageZero, 0.25f);  // the depth clear value's constant
  game::ResolveManagedTarget(game::ExecResolveTargetCommand());
  const auto resolves = Recorded<rg::ResolveTarget>();
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0].source_slot, 0u);
  EXPECT_EQ(resolves[0].texture, uint32_t(Record(target)->Texture));
  EXPECT_EQ(resolves[0].slice, 0u);
  EXPECT_EQ(resolves[0].depth_clear, 0.25f);
  EXPECT_EQ(uint32_t(globals()->SelectedManagedTarget), 0u);
  game::ResolveManagedTarget(game::ExecResolveTargetCommand());
  EXPECT_EQ(Resolves(), 1u) << "a second resolve has no selection";
  // Puts the constant back to 0, so the changed clear value does not outlast the test.
  WriteBE<float>(game::kImageZero, 0.0f);
}

// Unlike a managed target, a cube target owns its texture too, so its release must bring the
// resource count back to where it started.
TEST_F(ManagedTargetTest, ACubeTargetBindsAndResolvesOneFaceAndReleasesEverything) {
  const std::size_t live = console::LiveResources().size();
  const uint32_t cube = game::CreateCubeTarget(64, 0, 1);
  ASSERT_NE(cube, 0u);
  const auto c = rex::GuestRef<game::CubeTarget>(cube);
  EXPECT_EQ(uint32_t(rex::GuestRef<console::TextureHeader>(c->Texture)->Common) & console::kResourceTypeMask,
            console::kResourceCubeTexture);
  for (uint32_t face = 0; face < 6; ++face) {
    // All six faces lie over each other in tile memory. A face has to be resolved to its slice
    // before another one is drawn.
    EXPECT_EQ(uint32_t(Surface(c->FaceSurfaces[face])->TileBase), 0u) << face;
  }
  // The width of 64 rounds up to one tile of 80 pixels, and 64 rows are four tiles of 16, so one
  // face takes 1 x 4 = 4 tiles.
  EXPECT_EQ(uint32_t(Surface(c->DepthSurface)->TileBase), 4u) << "80 x 64 pixels at 4 bytes";
  // One texture, six face surfaces and one depth surface make eight.
  EXPECT_EQ(console::LiveResources().size(), live + 8);

  game::BindCubeTargetFace(cube, 3);
  EXPECT_EQ(BoundSurface(0), uint32_t(c->FaceSurfaces[3]));
  EXPECT_EQ(BoundDepth(), uint32_t(c->DepthSurface));
  EXPECT_EQ(uint32_t(extent()->width), 64u);
  EXPECT_EQ(uint32_t(extent()->height), 64u);
  game::ResolveCubeTargetFace(cube, 3);
  const auto resolves = Recorded<rg::ResolveTarget>();
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0].texture, uint32_t(c->Texture));
  EXPECT_EQ(resolves[0].slice, 3u);

  // A face past 5 is refused: the bound face stays bound.
  for (uint32_t face : {6u, 7u, 0xFFFFFFFFu}) {
    vk8test::LogCapture log;
    const std::size_t binds = Recorded<rg::RenderTargetBind>().size();
    game::BindCubeTargetFace(cube, face);
    EXPECT_EQ(BoundSurface(0), uint32_t(c->FaceSurfaces[3])) << face;
    // The count shows that no bind was recorded at all, which the bound surface alone would not
    // reveal if the same face were bound again.
    EXPECT_EQ(Recorded<rg::RenderTargetBind>().size(), binds) << face;
    EXPECT_TRUE(log.Contains("refused")) << face;
  }

  game::ReleaseCubeTarget(cube);
  EXPECT_EQ(console::LiveResources().size(), live);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(cube), 0u);
}

// A null record still takes an entry and is written out as a null texture, so the bind and the
// resolve that follow must accept an entry without a target.
TEST_F(ManagedTargetTest, AFailedRecordAllocationEntersAnEmptyTarget) {
  // Armed directly before the create, so that the single failure hits the record's allocation.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  Create(6);
  // 0 rather than the fill value: the command did write the word.
  EXPECT_EQ(ReadBE<uint32_t>(TextureWord(6)), 0u);
  EXPECT_EQ(uint32_t(globals()->ManagedTargets[0].key), 6u);
  EXPECT_EQ(uint32_t(globals()->ManagedTargets[0].record), 0u);
  game::BindManagedTargets(game::ExecBindTargetCommand(6));  // binds nothing
  game::ResolveManagedTarget(game::ExecResolveTargetCommand());
  EXPECT_EQ(Resolves(), 0u);
}

}  // namespace

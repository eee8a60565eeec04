// Layouts built from a hand-made HUD layout source (element_blocks.h's sample members): the table readers, the
// creation steps by mode and kind, and the destruction.
#include <bit>
#include <set>

#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/scene/texture_registry.h"
#include "layout_test.h"
#include "table_blocks.h"
#include "texture_blocks.h"

namespace {

using game::Layout;

class LayoutCreateTest : public vk8test::LayoutTest {
 protected:
  static constexpr int32_t kSprites = 16;

  void SetUp() override {
    LayoutTest::SetUp();
    PrepareLayoutSource();
    auto s = Source();
    const auto m = vk8test::SampleHudLayoutMembers();
    sprite_block_ = HeapCopy(m.sprites);
    s->spriteBlock = sprite_block_.address;
    s->spriteBlockSize = game::kSpriteEntrySize * kSprites;
    const auto names = HeapCopy(m.names);
    s->namedEntryBlock = names.address;
    s->namedEntryBlockSize = names.size;
    s->kindTable = HeapCopy(m.kinds).address;
    s->colourTable = HeapCopy(m.colours).address;
    s->rectTable = HeapCopy(m.rects).address;
    s->barStepTable = HeapCopy(m.bars).address;
    // Texture lists: one image each, ids 1 (all), 2 (modes 0 and 2), 3 (mode 1).
    const auto image = vk8test::RawTextureBlock(1, 4, 4, 1, 1, 64).Bytes(false);
    s->textureListAll = HeapCopy(vk8test::TextureListBlock({image}, 1)).address;
    s->textureListModes02 = HeapCopy(vk8test::TextureListBlock({image}, 2)).address;
    s->textureListMode1 = HeapCopy(vk8test::TextureListBlock({image}, 3)).address;
  }
  void TearDown() override {
    for (uint32_t layout : built_) game::DestroyScreenLayoutAndData(layout);
    LayoutTest::TearDown();
  }
  static rex::GuestRef<game::HudLayoutSource> Source() {
    return rex::GuestRef<game::HudLayoutSource>(game::kHudLayoutSource);
  }
  uint32_t Build(const std::string& key, int32_t mode) {
    const uint32_t layout = Next(sizeof(game::ScreenLayout));
    game::InitScreenLayout(layout);
    rex::CallGuest(game::kCreateScreenLayoutFromDataAddress, layout, Name(key), mode);
    built_.push_back(layout);
    return layout;
  }
  static std::set<uint32_t> Group5Keys() {
    std::set<uint32_t> keys;
    for (uint32_t i = 0; i < game::GetTextureGroupCount(5); ++i) keys.insert(game::GetTextureGroupKey(5, i));
    return keys;
  }
  static uint32_t Visible(uint32_t layout, int32_t i) { return At(layout, i)->visible; }

  HeapBlock sprite_block_{};
  std::vector<uint32_t> built_;
};

TEST_F(LayoutCreateTest, AKindZeroLayoutBuildsItsTablesGroupsAndFirstDisplay) {
  const uint32_t layout = Build("K0", 0);
  auto l = Layout(layout);
  EXPECT_EQ(int32_t(l->head.entryCount), kSprites);
  EXPECT_EQ(uint32_t(l->kind), 0u);
  EXPECT_EQ(uint32_t(l->secondNeedle), 1u);
  EXPECT_EQ(int32_t(l->textureIdCount), 2);
  EXPECT_EQ(l->valueHandler, rex::HostRoutineAddress<&game::UpdateNeedleGauge>());
  EXPECT_EQ(uint32_t(l->stateHandler), 0u);
  // Texture table: id 1 and id 2 are registered (lists 160 and 164).
  EXPECT_EQ(Group5Keys(), (std::set<uint32_t>{0x05000001, 0x05000002}));
  EXPECT_EQ(ReadBE<uint32_t>(l->textureTable + 4), game::FindTextureInMap(0x05000002));
  EXPECT_NE(ReadBE<uint32_t>(l->textureTable), 0u);
  // Shortcuts.
  EXPECT_EQ(int32_t(Record<game::NamedEntry>(l->groupA)->first), 0);
  EXPECT_EQ(int32_t(Record<game::NamedEntry>(l->groupE)->first), 6);
  EXPECT_EQ(int32_t(Record<game::NamedEntry>(l->groupJ)->first), 12);
  // Number 000 in the digit cells (slot 7 = digit row 0).
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(int32_t(At(layout, i)->u[0]), 100) << i;
  EXPECT_EQ(int32_t(At(layout, 3)->u[0]), 0) << "group B: slot 27 is empty (its row names slot 28)";
  EXPECT_EQ(int32_t(At(layout, 8)->u[0]), 5) << "group F: slot 25";
  EXPECT_EQ(Visible(layout, 9), 0u) << "the flag starts hidden";
  // Rectangle list of mode 0: H rows (and I rows, the same name) by index.
  EXPECT_EQ(int32_t(At(layout, 10)->u[0]), 200);
  EXPECT_EQ(int32_t(At(layout, 11)->u[0]), 201);
  EXPECT_EQ(int32_t(At(layout, 12)->u[0]), 0) << "group J is mode 1's";
  // Mode 0 hides the choice group E and keeps C.
  EXPECT_EQ(Visible(layout, 4), 1u);
  EXPECT_EQ(Visible(layout, 6), 0u);
  EXPECT_EQ(Visible(layout, 7), 0u);
  // Colour sets: three rows in table order; "digits" starts at 0: no offset;
  // "choice1" starts at 6: offset 2 gives 8; an absent name gives -1.
  ASSERT_EQ(int32_t(l->colourSetCount), 3);
  auto set = [&](int32_t k) { return Record<game::EntryColourSet>(l->colourSets + 40 * uint32_t(k)); };
  EXPECT_EQ(int32_t(set(0)->first), 0);
  EXPECT_EQ(int32_t(set(1)->first), 8);
  EXPECT_EQ(int32_t(set(2)->first), -1);
  EXPECT_EQ(float(set(2)->set[0][1]), 102.0f * ReadBE<float>(game::kLayoutColourScale)) << "byte x scale";
  EXPECT_EQ(GetFloats<4>(game::ElementEntryAddress(layout, 1) + 64), (std::array<float, 4>{1, 0, 0, 0.5f}))
      << "colour set 0 applied, alpha kept";
}

TEST_F(LayoutCreateTest, ModesChooseTextureListsRectangleRowsAndChoiceGroups) {
  struct Case {
    int32_t mode;
    std::set<uint32_t> keys;
    int32_t list0;  // the list's first rectangle's left (0: no list)
  };
  // Mode 1: H rows and J rows fill the list by index; the later J row of
  // index 0 replaces the H row's.
  for (const Case& c : {Case{1, {0x05000001, 0x05000003}, 400}, Case{2, {0x05000001, 0x05000002}, 200},
                        Case{3, {0x05000001}, 200}}) {
    const uint32_t layout = Build("K0", c.mode);
    EXPECT_EQ(Group5Keys(), c.keys) << c.mode;
    EXPECT_EQ(ReadBE<int32_t>(Layout(layout)->rectList), c.list0) << c.mode;
    if (c.mode == 1) {
      EXPECT_EQ(int32_t(At(layout, 12)->u[0]), 400) << "mode 1 lays group J from the list";
      EXPECT_EQ(int32_t(At(layout, 13)->u[0]), 201);
      EXPECT_EQ(Visible(layout, 4), 0u) << "mode 1 hides group C";
      EXPECT_EQ(Visible(layout, 6), 1u);
    }
    game::DestroyScreenLayout(layout);
    EXPECT_TRUE(Group5Keys().empty()) << "destroying unloads all of group 5";
  }
  // I rows count in mode 0 only when I is a name of its own.
  rex::WriteGuestString(game::LayoutGroupName('I'), "rects0");
  const uint32_t layout = Build("K0", 0);
  EXPECT_EQ(ReadBE<int32_t>(Layout(layout)->rectList), 300) << "index 0 of the I row comes after H's";
  const uint32_t other = Build("K0", 2);
  EXPECT_EQ(ReadBE<int32_t>(Layout(other)->rectList), 200);
}

TEST_F(LayoutCreateTest, KindsInstallTheirHandlersAndBlocks) {
  const uint32_t bar = Build("K1", 0);
  EXPECT_EQ(Layout(bar)->valueHandler, rex::HostRoutineAddress<&game::UpdateBarGauge>());
  ASSERT_EQ(int32_t(Layout(bar)->barStepCount), 2) << "mode 0's rows";
  EXPECT_EQ(ReadBE<float>(Layout(bar)->barSteps + 8), 30.0f);
  EXPECT_EQ(Visible(bar, 12), 0u) << "kind 1 hides the unused rectangle group J";
  const uint32_t bar1 = Build("K1", 1);
  ASSERT_EQ(int32_t(Layout(bar1)->barStepCount), 1);
  EXPECT_EQ(ReadBE<float>(Layout(bar1)->barSteps + 4), 5.0f);

  const uint32_t dial = Build("K2", 0);
  auto d = Record<game::DialGaugeState>(Layout(dial)->dialBlock);
  EXPECT_EQ(Layout(dial)->stateHandler, rex::HostRoutineAddress<&game::UpdateDialHighlight>());
  EXPECT_EQ(int32_t(d->tickEntry), 2);
  EXPECT_EQ(int32_t(d->highlightEntry), 5);
  EXPECT_EQ(int32_t(d->triangles), 2);
  EXPECT_EQ(uint32_t(d->xArray), Layout(dial)->dialBlock + 28);
  EXPECT_EQ(float(d->baseX[0]), 0.0f) << "no needle: no fan, points zero";

  const uint32_t slide = Build("K3", 0);
  auto s = Record<game::SlidePanelState>(Layout(slide)->slideBlock);
  EXPECT_EQ(int32_t(s->sprite1), 14);
  EXPECT_EQ(int32_t(s->sprite2), 15);
  EXPECT_EQ(Layout(slide)->stateHandler, rex::HostRoutineAddress<&game::UpdateSlidePanel>());

  const uint32_t none = Build("K4", 0);
  EXPECT_EQ(uint32_t(Layout(none)->valueHandler), 0u);
  EXPECT_EQ(uint32_t(Layout(none)->stateHandler), 0u);
  const auto before = LayoutEntryBytes(none);
  game::ApplyElementValue(none, 5);
  game::ApplyElementState(none, 1, 1);
  EXPECT_EQ(LayoutEntryBytes(none), before);
}

TEST_F(LayoutCreateTest, AKindTwoNeedleMakesTheFanEntry) {
  // The needle reader is the HUD classes': put a needle in by hand before
  // the kind initialiser runs.
  const uint32_t layout = Build("K2", 0);
  auto l = Layout(layout);
  const uint32_t needles = Next(16);
  WriteBE<int32_t>(needles, 4);
  l->needles = needles;
  l->needleCount = 1;
  game::InitLayoutKind2(layout);
  EXPECT_EQ(uint32_t(At(layout, 4)->drawKind), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(l->head.perEntryWords + 16), uint32_t(l->dialBlock));
  auto d = Record<game::DialGaugeState>(l->dialBlock);
  // Entry 4: (40, 0) to (48, 4); c = 0.5: dx 4, dy 2.
  EXPECT_EQ(float(d->radiusX), 8.0f);
  EXPECT_EQ(float(d->radiusY), 4.0f);
  const float xs[6] = {44, 36, 44, 52, 44, 0}, ys[6] = {2, 2, -2, 2, 6, 0};
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(float(d->baseX[p]), xs[p]) << p;
    EXPECT_EQ(float(d->baseY[p]), ys[p]) << p;
  }
  // A quad too large for a texel offset: the offsets saturate to the least
  // word, and the points that take them negated wrap as 32-bit words do.
  auto q = game::ElementBaseQuad(layout, 4);
  q->x[1] = -1e10f;
  q->y[3] = -1e10f;
  console::OperatorDelete(l->dialBlock);
  game::InitLayoutKind2(layout);
  d = Record<game::DialGaugeState>(l->dialBlock);
  const int32_t u0 = q->u[0], v0 = q->v[0];
  EXPECT_EQ(int32_t(d->u[1]), int32_t(uint32_t(u0) + 0x80000000u)) << "-1 x the least word";
  EXPECT_EQ(int32_t(d->v[2]), int32_t(uint32_t(v0) + 0x80000000u));
  EXPECT_EQ(int32_t(d->u[0]), int32_t(uint32_t(u0) + 0x80000000u)) << "+1 x the least word";
  l->needles = 0;
  l->needleCount = 0;
}

TEST_F(LayoutCreateTest, ShortMembersAndRowsAreReadOnlyWithinThemselves) {
  // A 200-byte sprite block gives two entries.
  Source()->spriteBlockSize = 200;
  const uint32_t two = Build("K0", 0);
  EXPECT_EQ(int32_t(Layout(two)->head.entryCount), 2);
  // A size past the allocation is cut to it.
  Source()->spriteBlockSize = 0x7FFFFFF0;
  const uint32_t cut = Build("K0", 0);
  EXPECT_EQ(int32_t(Layout(cut)->head.entryCount), int32_t(console::HeapBytesFrom(sprite_block_.address) / 96));
  Source()->spriteBlockSize = 96 * kSprites;
  // Nine ids named, two fit the row.
  const uint32_t longer = Build("LONG", 0);
  EXPECT_EQ(int32_t(Layout(longer)->textureIdCount), 2);
  // Without a named-entry block nothing is grouped and the number is not shown.
  Source()->namedEntryBlock = 0;
  const uint32_t bare = Build("K0", 0);
  EXPECT_EQ(uint32_t(Layout(bare)->groupA), 0u);
  EXPECT_EQ(int32_t(At(bare, 0)->u[0]), 0);
}

// A layout whose key has no kind row, in memory that held a texture id count
// before, has no texture ids (the count is not read from the old memory).
TEST_F(LayoutCreateTest, ALayoutWithoutAKindRowHasNoTextureIds) {
  for (uint32_t kind_table : {uint32_t(Source()->kindTable), 0u}) {
    SCOPED_TRACE(kind_table);
    Source()->kindTable = kind_table;
    const uint32_t layout = Next(sizeof(game::ScreenLayout));
    game::InitScreenLayout(layout);
    Layout(layout)->textureIdCount = 0x19C8D3A9;  // left over by the memory's last user
    rex::CallGuest(game::kCreateScreenLayoutFromDataAddress, layout, Name("NO_SUCH_KEY"), 0);
    built_.push_back(layout);
    EXPECT_EQ(int32_t(Layout(layout)->textureIdCount), 0);
    EXPECT_EQ(uint32_t(Layout(layout)->textureIds), 0u);
  }
}

TEST_F(LayoutCreateTest, DestructionFreesEveryOwnedBlockOnce) {
  const uint32_t layout = Build("K3", 0);
  built_.pop_back();
  auto l = Layout(layout);
  std::vector<uint32_t> blocks;
  for (uint32_t offset : {4u, 16u, 32u, 48u, 56u, 60u, 464u, 484u, 492u, 512u}) {
    const uint32_t block = ReadBE<uint32_t>(layout + offset);
    if (offset != 464 && offset != 484 && offset != 492) {
      EXPECT_NE(block, 0u) << offset;
    }
    if (block != 0) blocks.push_back(block);
  }
  rex::CallGuest(game::kDestroyScreenLayoutAddress, layout);
  rex::CallGuest(game::kDestroyScreenLayoutAndDataAddress, layout);
  for (uint32_t block : blocks) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << std::hex << block;
  for (uint32_t offset : {4u, 16u, 32u, 48u, 56u, 60u, 464u, 468u, 476u, 484u, 492u, 500u, 508u, 512u}) {
    EXPECT_EQ(ReadBE<uint32_t>(layout + offset), 0u) << offset;
  }
  EXPECT_EQ(uint32_t(l->head.namedEntries), 0u);
}

}  // namespace

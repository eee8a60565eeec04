// A HUD layout built from members made of the input: the sprite block, the
// named-entry block and the kind, colour, rectangle, bar-step, needle curve
// and needle anchor tables,
// each in a heap block of its own size, for key "K" + a digit and a mode of
// the input; one frame of its displays and handlers; then destroyed. Members
// are read only within their allocations, tables only when they pass the
// table check; after the destruction the layout owns nothing. Input: the
// key digit, the mode, eight big-endian member sizes, then the members.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "fuzz_support.h"
#include "heap_input.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/math/math_data.h"
#include "game/render_handlers/resource_map.h"
#include "game/routines/routines.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kLayout = 0x41000000;
constexpr uint32_t kKey = 0x41001000;
constexpr std::size_t kMembers = 8;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool ready = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMathImageData();
    WriteScreenElementImageData();
    WriteFadeStepConstant();
    WriteDataTableClassTables();
    return true;
  }();
  (void)ready;
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  if (size < 2 + 4 * kMembers || size > 0x100000) return 0;
  const int32_t mode = int32_t(data[1] % 4);
  rex::WriteGuestString(kKey, std::string("K") + char('0' + data[0] % 6));
  const vk8fuzz::HeapMembers<kMembers> input(data, size, 2);
  const uint32_t* members = input.blocks;
  const uint32_t* sizes = input.sizes;
  vk8fuzz::ZeroGuest(kSceneDataBlock, 0x400);
  vk8fuzz::ZeroGuest(kTextureTable, sizeof(ResourceMap));
  CreateResourceGroup(kTextureRegistry);
  ConstructResourceMap(kTextureTable);
  Check(InitResourceMap(64) == 1);
  vk8fuzz::ZeroGuest(kHudLayoutSource, sizeof(HudLayoutSource) + 4);
  auto s = GuestRef<HudLayoutSource>(kHudLayoutSource);
  s->spriteBlock = members[0];
  s->spriteBlockSize = sizes[0];
  s->namedEntryBlock = members[1];
  s->namedEntryBlockSize = sizes[1];
  s->kindTable = members[2];
  s->colourTable = members[3];
  s->rectTable = members[4];
  s->barStepTable = members[5];
  s->gaugeMapTable = members[6];
  s->needleTable = members[7];

  vk8fuzz::ZeroGuest(kLayout, sizeof(ScreenLayout));
  InitScreenLayout(kLayout);
  CreateScreenLayoutFromData(kLayout, kKey, mode);
  auto l = Layout(kLayout);
  Check(uint64_t(uint32_t(int32_t(l->head.entryCount))) * kSpriteEntrySize <= sizes[0]);
  for (int frame = 0; frame < 2; ++frame) {
    ApplyElementColours(kLayout, uint32_t(frame));
    ApplyElementValue(kLayout, float(frame * 40));
    TransformElementSprites(kLayout, 12.5f);
    SetElementNumber(kLayout, 120 + frame);
    SelectElementDigit(kLayout, 3 + frame);
    ApplyElementState(kLayout, 1, 2);
    SetFlagEntryVisible(kLayout, 1);
  }
  DestroyScreenLayout(kLayout);
  DestroyScreenLayoutAndData(kLayout);
  for (uint32_t offset : {4u, 16u, 32u, 48u, 56u, 60u, 464u, 468u, 476u, 484u, 492u, 500u, 508u, 512u}) {
    Check(Load<uint32_t>(kLayout + offset) == 0);
  }
  ReleaseResourceMap();
  return 0;
}

// The race HUD's elements built from HUD data of the input: the status
// element with its meter item and one of the two course maps with its
// marker item, each from a sprite block and a layout block of the input
// (any size, not a multiple of the record); then the marker update and the
// releases. The elements hold as many sprites as the copy's whole
// records, the items are bound to them, and every member is released.
// Input: race mode, unit flag, map B byte, car lap counter, four big-endian
// member sizes (status sprites, status layout, map sprites, map layout), then
// the members.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "game/data_tables/data_tables.h"
#include "game/hud/layout_tables.h"
#include "game/hud/race_hud_base.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/routines/routines.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kHud = 0x41000000;
constexpr uint32_t kState = 0x41001000;
constexpr uint32_t kCar = 0x41002000;
constexpr std::size_t kMembers = 4;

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
    WriteHudWidgetTables();
    WriteRowHeight();
    WriteDataTableClassTables();
    WriteRaceHudClassTables();
    WriteRaceHudNames();
    WriteHudTextureIdTables();
    if (!InitResourceMap(16)) std::abort();
    return true;
  }();
  (void)ready;
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  constexpr std::size_t kHead = 4 + 4 * kMembers;
  if (size < kHead || size > 0x100000) return 0;
  const vk8fuzz::HeapMembers<kMembers> input(data, size, 4);
  const uint32_t* members = input.blocks;
  const uint32_t* sizes = input.sizes;
  vk8fuzz::ZeroGuest(kHud, sizeof(RaceHudBase));
  vk8fuzz::ZeroGuest(kState, sizeof(RaceState));
  vk8fuzz::ZeroGuest(kCar, 0x1000);
  vk8fuzz::ZeroGuest(kHudLayoutSource, sizeof(HudLayoutSource));
  Store<uint32_t>(kRaceStateHudPointerAddress, kState);
  RaceState& state = RaceStateAt(kState);
  state.header.raceKind = data[0] % 12;
  state.players[0].setupWord884 = data[1];
  state.laps = data[3] % 5;
  Store<int32_t>(kMapBMenuWord, data[2] % 8);
  Store<int32_t>(kCar + 1036, int32_t(int8_t(data[3])));
  auto table = GuestRef<HudLayoutSource>(kHudLayoutSource);
  auto set = [&](HudElementData& d, std::size_t first) {
    d.sprites = members[first];
    d.spriteBytes = sizes[first];
    d.layout = members[first + 1];
    d.layoutBytes = sizes[first + 1];
  };
  set(table->status, 0);
  set(table->courseMapA, 2);
  set(table->courseMapB, 2);

  ConstructRaceHudBase(kHud);
  auto h = Hud(kHud);
  h->viewedCar = kCar;
  CreateStatusElement(kHud);
  Check(h->statusElement != 0 && h->meterItem != 0);
  Check(Element(h->statusElement)->entryCount == (h->statusSprites != 0 ? int32_t(sizes[0] / kSpriteEntrySize) : 0));
  Check(GuestRef<MeterItem>(h->meterItem)->element == h->statusElement);
  const bool map_b = (data[2] & 0x80) != 0;
  if (map_b) {
    CreateCourseMapB(kHud);
    Check(h->mapMarkerB != 0 && Load<uint32_t>(h->mapMarkerB + 4) == kHud + uint32_t(offsetof(RaceHudBase, mapElement)));
    ReleaseCourseMapB(kHud);
  } else {
    CreateCourseMapA(kHud);
    Check(h->mapMarkerA != 0 && Load<uint32_t>(h->mapMarkerA + 4) == kHud + uint32_t(offsetof(RaceHudBase, mapElement)));
    UpdateMapMarkerItemA(kHud);
    ReleaseCourseMapA(kHud);
  }
  ReleaseStatusElement(kHud);
  console::OperatorDelete(h->meterItem);
  Check(h->statusElement == 0 && h->statusSprites == 0 && h->statusTextures == 0);
  Check(h->mapMarkerA == 0 && h->mapMarkerB == 0 && h->mapTextures == 0 && h->mapSprites == 0);
  return 0;
}
